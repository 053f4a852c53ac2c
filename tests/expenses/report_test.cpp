// The expense report: periods, sums per level and the print job.
#include <gtest/gtest.h>

#include "expenses/fixture.h"
#include "expenses/report.h"
#include "printjob/job_text.h"

namespace velmo::expense {
namespace {

using testing::booking;
using testing::text;

// move is a pointer to the Period method under test, so one test body serves the month and the
// year steps in both directions.
struct PeriodCase {
  const char* name;
  QDate from;
  void (Period::*move)();
  QDate want_from, want_to;
};

class expenses_PeriodMoves : public ::testing::TestWithParam<PeriodCase> {};

// Both ends start on the same day, often mid-month, so the test shows that a move yields a whole
// month or year rather than shifting the two dates. From 2026-01-14 previous_month gives
// 2025-12-01 to 2025-12-31.
TEST_P(expenses_PeriodMoves, WholeMonthsAndYears) {
  const auto& p = GetParam();
  Period period{p.from, p.from};
  (period.*p.move)();
  EXPECT_EQ(period.from, p.want_from);
  EXPECT_EQ(period.to, p.want_to);
}

// The cases sit on the edges: crossing a year in both directions, a 31st stepping back into a leap
// February (2024-02-01 to 2024-02-29), and a 30 November whose following month has 31 days.
INSTANTIATE_TEST_SUITE_P(
    Moves, expenses_PeriodMoves,
    ::testing::Values(
        PeriodCase{"previous_month_from_january", {2026, 1, 14}, &Period::previous_month, {2025, 12, 1}, {2025, 12, 31}},
        PeriodCase{"previous_month_leap_february", {2024, 3, 31}, &Period::previous_month, {2024, 2, 1}, {2024, 2, 29}},
        PeriodCase{"next_month_from_november", {2025, 11, 30}, &Period::next_month, {2025, 12, 1}, {2025, 12, 31}},
        PeriodCase{"next_month_from_december", {2025, 12, 5}, &Period::next_month, {2026, 1, 1}, {2026, 1, 31}},
        PeriodCase{"previous_year", {2025, 6, 5}, &Period::previous_year, {2024, 1, 1}, {2024, 12, 31}},
        PeriodCase{"next_year", {2025, 6, 5}, &Period::next_year, {2026, 1, 1}, {2026, 12, 31}}),
    [](const auto& i) { return std::string(i.param.name); });

// An end that would pass the other stops on it, and the other end stays put. With March selected,
// set_to(02-10) gives 03-01; after to is set to 03-20, set_from(04-01) gives 03-20.
TEST(expenses_Period, EndsNeverCross) {
  Period p{{2026, 3, 1}, {2026, 3, 31}};
  p.set_to({2026, 2, 10});
  EXPECT_EQ(p.to, QDate(2026, 3, 1));
  p.set_to({2026, 3, 20});
  p.set_from({2026, 4, 1});
  EXPECT_EQ(p.from, QDate(2026, 3, 20));
}

// "level name1/name2/name3 planned spent diff code" in the order shown.
std::vector<std::string> shown_rows(ExpenseReport& r) {
  std::vector<std::string> out;  // UTF-8
  xbase::Cursor& c = r.rows();
  // Walks the report in its own order without setting one, so the expected lists also check the
  // sequence of the rows.
  for (c.first(); !c.eof(); c.next())
    out.push_back(std::to_string(int(c.number("id"))) + " " +
                  (text(c, "exp1") + "/" + text(c, "exp2") + "/" + text(c, "exp3")).toStdString() + " " +
                  std::to_string(long(c.number("money1"))) + " " + std::to_string(long(c.number("money2"))) + " " +
                  std::to_string(long(c.number("money3"))) + " " + text(c, "code").toStdString());
  return out;
}

// The bookings are chosen so that a parent's sum includes its children, and so that the code of a
// parent can come from a child met earlier.
TEST(expenses_ExpenseReport, SumsPerLevelAndRowsOfEarlierPeriodsStay) {
  testing::Folder f;
  booking(*f.views.expdmoney, "2026.01.10", "A", "B", "C", 1000, "010202");
  booking(*f.views.expdmoney, "2026.01.11", "A", "", "", 300, "010101");
  booking(*f.views.expdmoney, "2026.02.01", "A", "", "", 999, "010101");  // outside
  booking(*f.views.exppmoney, "2026.01.31", "A", "B", "", 1500, "010201");
  booking(*f.views.exppmoney, "2025.12.31", "A", "B", "", 7, "010201");  // outside
  // D is first met through a row of its sub-item E, and takes its code.
  booking(*f.views.expdmoney, "2026.01.05", "D", "E", "", 50, "040301");
  booking(*f.views.expdmoney, "2026.01.06", "D", "", "", 20, "040101");
  // G is first met with a high code; its sub-item H with a lower one still
  // comes under it.
  booking(*f.views.expdmoney, "2026.01.07", "G", "", "", 5, "070901");
  booking(*f.views.expdmoney, "2026.01.08", "G", "H", "", 6, "070201");
  ExpenseReport r(f.path(), "desk1");
  ASSERT_TRUE(r.ok()) << r.status().message();
  // compute is given the tables, not the cursors, so the position of this view can be compared
  // afterwards.
  const uint32_t plan_row = f.views.exppmoney->recno();
  Period jan{{2026, 1, 1}, {2026, 1, 31}};
  ASSERT_TRUE(r.compute(f.views.exppmoney->table_ptr(), f.views.expd2->table_ptr(), jan).ok());
  // Spent adds up to 1000 + 300 + 50 + 20 + 5 + 6 = 1381, and the difference is spent minus
  // planned: 1381 - 1500 = -119. A sums its own 300 and the 1000 of A/B/C to 1300. The rows dated
  // 2026.02.01 and 2025.12.31 fall outside January and add nothing.
  EXPECT_EQ(shown_rows(r), (std::vector<std::string>{
                               "1 전체// 1500 1381 -119 ",
                               "1 A// 1500 1300 -200 010201",  // the code of the plan row that made it
                               "2 A/B/ 1500 1000 -500 010201",
                               "3 A/B/C 0 1000 1000 010202",
                               "1 D// 0 70 70 040301",
                               "2 D/E/ 0 50 50 040301",
                               "1 G// 0 11 11 070901",
                               "2 G/H/ 0 6 6 070201",
                           }));
  EXPECT_EQ(f.views.exppmoney->recno(), plan_row);  // the plan view did not move

  Period feb{{2026, 2, 1}, {2026, 2, 28}};
  // The same report object computes again: the eight rows made for January stay and their sums are
  // taken anew. February has one booking, 999 on A, which shows up in the total.
  ASSERT_TRUE(r.compute(f.views.exppmoney->table_ptr(), f.views.expd2->table_ptr(), feb).ok());
  const auto rows = shown_rows(r);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], "1 전체// 0 999 999 ");
  EXPECT_EQ(rows[3], "3 A/B/C 0 0 0 010202");  // kept with zero sums
}

// Rows are printed under their parents in the tree, whatever order the
// bookings came in; the period travels in the first title field.
TEST(expenses_ExpenseReport, JobRowsInTreeOrderWithThePeriodInLine1) {
  // Z is booked first and on the earlier date, but its code 090101 sorts after 010101, so date
  // order and tree order disagree.
  testing::Folder f;
  booking(*f.views.expdmoney, "2026.01.10", "Z", "", "", 10, "090101");
  booking(*f.views.expdmoney, "2026.01.11", "A", "", "", 20, "010101");
  ExpenseReport r(f.path(), "desk1");
  ASSERT_TRUE(r.ok());
  // A null plan table is accepted: the report is then made from the ledger alone.
  ASSERT_TRUE(r.compute(nullptr, f.views.expd2->table_ptr(), Period{{2026, 1, 1}, {2026, 1, 31}}).ok());
  const printjob::JobTable job = r.job_table();
  QTemporaryDir out;
  const std::string path = (out.path() + "/pdx.dbf").toStdString();
  // The job describes its own columns, so the table is created from job.fields before fill writes
  // into it.
  ASSERT_TRUE(xbase::create_table(path, job.fields).ok());
  {
    auto t = xbase::open_table(path);
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    ASSERT_TRUE(job.fill(c).ok());
    std::vector<QString> names;
    // No order is chosen on this cursor, so the names are read as fill stored them; the print
    // order must already be in the table.
    for (c.first(); !c.eof(); c.next()) names.push_back(text(c, "exp1"));
    EXPECT_EQ(names, (std::vector<QString>{"전체", "A", "Z"}));
  }
  // The first flag chooses preview or print, and the other three follow the period in Line1 as 1
  // or 0: true, false, true becomes 1;0;1.
  EXPECT_TRUE(printjob::compose_job_text(ExpenseReport::job_text(true, true, false, true,
                                                                 Period{{2026, 1, 1}, {2026, 1, 31}}))
                  .contains(QByteArray::fromStdString(
                      cp949::to_std(QStringLiteral("Line1=기간:2026.01.01~2026.01.31;1;0;1;;")))));
  // Without a period the first field of Line1 stays empty, but its separator remains, so the flags
  // keep their places.
  const QByteArray t = printjob::compose_job_text(ExpenseReport::job_text(false, true, false, true));
  EXPECT_TRUE(t.contains("Title=exprep1;print;;"));
  EXPECT_TRUE(t.contains("Line1=;1;0;1;;"));
  EXPECT_TRUE(t.contains("Line2=;;;;;;;"));
}

// Both reports use the same folder and the same desk name, hence the same work table. The inner
// block ends the first report before the second one opens.
TEST(expenses_ExpenseReport, OpeningAgainReplacesTheWorkTable) {
  testing::Folder f;
  booking(*f.views.expdmoney, "2026.01.10", "Z", "", "", 10, "090101");
  {
    ExpenseReport r(f.path(), "desk1");
    ASSERT_TRUE(r.compute(nullptr, f.views.expd2->table_ptr(), Period{{2026, 1, 1}, {2026, 1, 31}}).ok());
  }
  ExpenseReport again(f.path(), "desk1");
  ASSERT_TRUE(again.ok());
  // Nothing has been computed yet, so the Z row of the first report must be gone and just the
  // total remains, with zero sums.
  EXPECT_EQ(shown_rows(again), (std::vector<std::string>{"1 전체// 0 0 0 "}));
}

}  // namespace
}  // namespace velmo::expense
