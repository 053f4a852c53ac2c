// Schedule patterns and the rebuild of a year's plan.
#include <gtest/gtest.h>

#include "common/cp949.h"
#include "expenses/fixture.h"
#include "expenses/schedule.h"

namespace velmo::expense {
namespace {

using testing::b;
using testing::category;
using testing::text;

// Eight characters of blanks and dots plus a day name of two CP949 bytes make ten bytes, as wide
// as a yyyy.MM.dd date.
std::string weekly_pattern(const char* day) { return "    .  ." + b(QString::fromUtf8(day)); }

// A case either lists its dates in want or leaves want empty and gives count, first and last,
// which is handier for a weekly plan of 52 dates.
struct DatesCase {
  const char* name;
  std::string ymd;
  int id;
  int year;
  std::vector<QString> want;  // empty: check only count/first/last below
  size_t count;
  QString first, last;
};

class expenses_PlanDates : public ::testing::TestWithParam<DatesCase> {};

TEST_P(expenses_PlanDates, Generated) {
  const auto& p = GetParam();
  const std::vector<QString> got = plan_dates(p.ymd, p.id, p.year);
  if (!p.want.empty()) {
    EXPECT_EQ(got, p.want);
    return;
  }
  // Asserted, not expected: with a wrong count the test stops here, before front() and back()
  // could be called on an empty list.
  ASSERT_EQ(got.size(), p.count);
  if (p.count) {
    EXPECT_EQ(got.front(), p.first);
    EXPECT_EQ(got.back(), p.last);
  }
}

// Day 31 is pulled back to the last day of shorter months: 30 in April, 29 in February of the leap
// year 2024.
const std::vector<QString> kDay31Leap{"2024.01.31", "2024.02.29", "2024.03.31", "2024.04.30",
                                      "2024.05.31", "2024.06.30", "2024.07.31", "2024.08.31",
                                      "2024.09.30", "2024.10.31", "2024.11.30", "2024.12.31"};

// In a ten-character pattern the blank parts decide the repetition; in a full date the id does: 1
// yearly, 2 monthly, 3 weekly, another id once in the planned year. February 29 becomes the 28th
// in a common year for a yearly plan, while 04.31 and the one-time 02.29 are kept as text. Weekly
// counts follow from the first hit: from 2024.01.01, 52 steps of 7 days reach 12.30, which makes
// 53 dates; from 2030.01.07, 51 steps reach 12.30, which makes 52.
INSTANTIATE_TEST_SUITE_P(
    Patterns, expenses_PlanDates,
    ::testing::Values(
        DatesCase{"any_time", "          ", 0, 2024, {}, 0, {}, {}},
        DatesCase{"monthly_31_leap_year", "    .  .31", 0, 2024, kDay31Leap, 0, {}, {}},
        DatesCase{"monthly_5", "    .  .05", 0, 2025, {}, 12, "2025.01.05", "2025.12.05"},
        DatesCase{"yearly_feb29_common_year", "    .02.29", 0, 2025, {"2025.02.28"}, 0, {}, {}},
        DatesCase{"yearly_feb29_leap_year", "    .02.29", 0, 2024, {"2024.02.29"}, 0, {}, {}},
        DatesCase{"yearly_impossible_kept", "    .04.31", 0, 2025, {"2025.04.31"}, 0, {}, {}},
        // 2024-01-01 is a Monday: the weekly Monday starts on it.
        DatesCase{"weekly_monday_from_jan1", weekly_pattern("월"), 0, 2024, {}, 53, "2024.01.01", "2024.12.30"},
        // 2030-01-01 is a Tuesday: the first Monday is the 7th.
        DatesCase{"weekly_monday_tuesday_year", weekly_pattern("월"), 0, 2030, {}, 52, "2030.01.07", "2030.12.30"},
        DatesCase{"weekly_unknown_name_is_sunday", weekly_pattern("X"), 0, 2024, {}, 52, "2024.01.07",
                  "2024.12.29"},
        DatesCase{"full_date_id1_yearly", "2019.02.29", 1, 2023, {"2023.02.28"}, 0, {}, {}},
        DatesCase{"full_date_id2_monthly", "2019.03.15", 2, 2023, {}, 12, "2023.01.15", "2023.12.15"},
        // 2019-03-15 was a Friday; the first Friday of 2023 is the 6th.
        DatesCase{"full_date_id3_weekly", "2019.03.15", 3, 2023, {}, 52, "2023.01.06", "2023.12.29"},
        DatesCase{"full_date_other_id_once", "2019.02.29", 0, 2023, {"2023.02.29"}, 0, {}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

// Reads the repetition back from a stored pattern, the reverse of pattern_for. With blanks in the
// pattern the id is 0 here and the filled parts decide; with a full date the same text gives three
// different answers, depending on the id.
TEST(expenses_Schedule, OptionShownForAPattern) {
  EXPECT_EQ(schedule_of("          ", 0), Schedule::any);
  EXPECT_EQ(schedule_of("    .03.05", 0), Schedule::yearly);
  EXPECT_EQ(schedule_of("    .  .05", 0), Schedule::monthly);
  EXPECT_EQ(schedule_of(weekly_pattern("화"), 0), Schedule::weekly);
  EXPECT_EQ(schedule_of("2020.01.01", 1), Schedule::yearly);
  EXPECT_EQ(schedule_of("2020.01.01", 2), Schedule::monthly);
  EXPECT_EQ(schedule_of("2020.01.01", 3), Schedule::weekly);
}

TEST(expenses_Schedule, PatternsAreCutFromTheDateText) {
  // 2030-03-05 is a Tuesday.
  const QString t = base_date_text(QDate(2030, 3, 5));
  EXPECT_EQ(t, QString("03.05.화"));
  // "03.05." is six bytes and the day name two in CP949. The QString itself has just seven
  // characters, so the size is checked after encoding.
  EXPECT_EQ(cp949::to_std(t).size(), 8u);
  // Each pattern keeps one part of the text and blanks the rest: yearly keeps 03.05, monthly 05,
  // weekly the day name. The dots stay in place, except for the any-time pattern, which is ten
  // blanks.
  EXPECT_EQ(pattern_for(Schedule::any, t), std::string(10, ' '));
  EXPECT_EQ(pattern_for(Schedule::yearly, t), "    .03.05");
  EXPECT_EQ(pattern_for(Schedule::monthly, t), "    .  .05");
  EXPECT_EQ(pattern_for(Schedule::weekly, t), weekly_pattern("화"));
  EXPECT_EQ(pattern_for(Schedule::weekly, t).size(), 10u);
}

// Plan rows as "ymd code note money", in tag order.
std::vector<std::string> plan_rows(xbase::Cursor& p) {
  std::vector<std::string> out;
  // Reads through a cursor of its own, so p keeps its position; the rebuild test checks that
  // position after calling this.
  xbase::Cursor c(p.table_ptr());
  // Tag order makes two listings comparable even when the rebuild stored the rows at other record
  // numbers.
  c.set_order("exppmoney");
  for (c.first(); !c.eof(); c.next())
    out.push_back(c.text("ymd") + " " + c.text("code") + " " + cp949::to_std(text(c, "note")) + " " +
                  std::to_string(int(c.number("money"))));
  return out;
}

// Covers what a rebuild replaces and what it leaves. Rows of 2025 are dropped, hand-made or not,
// and written anew from the categories; the row of 2024 must survive. A second run has to give the
// same list, not a doubled one.
TEST(expenses_PlanRebuild, ReplacesTheYearKeepsOtherYearsAndIsRepeatable) {
  testing::Folder f;
  xbase::Cursor& cat = *f.views.expmoney;
  xbase::Cursor& plan = *f.views.exppmoney;
  // The three schedules give twelve rows (the 25th of each month), one row (July 10) and none, as
  // an any-time category has no date to plan.
  category(cat, "임대료", "", "", "010101", 500000, "    .  .25");
  category(cat, "세금", "", "", "020101", 90000, "    .07.10");
  category(cat, "수시", "", "", "030101", 1000, "          ");
  testing::booking(plan, "2025.03.01", "옛것", "", "", 1, "990101", "손으로");  // hand-made, this year
  testing::booking(plan, "2025.07.10", "세금", "", "", 90000, "020101", "메모");  // remark on an old row
  testing::booking(plan, "2024.12.25", "임대료", "", "", 500000, "010101");      // another year
  ASSERT_TRUE(rebuild_plan(cat, plan, 2025).ok());
  const auto once = plan_rows(plan);
  // Here the year already holds generated rows, so this run shows that they too are removed before
  // the new ones are added.
  ASSERT_TRUE(rebuild_plan(cat, plan, 2025).ok());
  EXPECT_EQ(plan_rows(plan), once);
  ASSERT_EQ(once.size(), 14u);  // 12 rents, one tax, the 2024 row
  // The two spaces between code and amount enclose the empty remark.
  EXPECT_EQ(once.front(), "2024.12.25 010101  500000");
  EXPECT_EQ(once[1], "2025.01.25 010101  500000");
  // The hand-made row is gone, and so is the remark on the tax row: that row was regenerated on
  // the same date, but remarks are not carried over.
  for (const std::string& r : once) {
    EXPECT_EQ(r.find("990101"), std::string::npos) << r;
    EXPECT_EQ(r.find(b("메모")), std::string::npos) << r;
  }
  // The 2024 row sorts first in the table, so standing on 2025.01.25 means the rebuild moved to
  // the rebuilt year and not simply to the top.
  EXPECT_EQ(plan.text("ymd"), "2025.01.25");  // on the first row of the year
}

}  // namespace
}  // namespace velmo::expense
