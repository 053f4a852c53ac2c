// The four settlement statements over small tables: the statement rows as
// the print program receives them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <tuple>
#include <vector>

#include "common/cp949.h"
#include "xbase/table.h"
#include "management/settle/builders.h"
#include "printjob/job_kinds.h"

namespace st = velmo::settle;

namespace {

// Runs the dodbf builders over small xbase tables made on disk and compares the rows they leave in
// the job table. A test appends sales lines, visits or members, calls one builder with a cursor on
// the job table, and reads the result back through rows(). The fixture's fresh() replaces all four
// tables, and tests with several cases call it between them, as input rows would otherwise pile
// up. Text is stored as CP949 and compared as UTF-8. One test compares tables with and without
// date tags, and the last looks at sums beyond 32 bits.
struct Line {
  const char* ymd;
  int service;
  const char* worker;
  const char* menu;
  int price;
};
struct Visit {
  const char* ymd;
  const char* id1;
  const char* id2;
  // The amount before bonus; a customer pays price - use, so 100000 with 20000 used counts as
  // 80000 in the amounts statement.
  int price;
  int use;
};
struct Member {
  const char* id1;
  const char* id2;
  const char* name;
  int bounus;
};

// A statement row as it stands in the job table (deleted rows left out).
struct Out {
  // 3 marks the totals and rule lines, 1 the lines per group or customer.
  int id;
  // Share of the statement's total in whole percent; 0 in rows with id 3 and in bonus balances.
  int ratio;
  std::string name;  // UTF-8, trailing blanks removed
  int count;
  int price;
  bool operator==(const Out& o) const {
    return std::tie(id, ratio, name, count, price) == std::tie(o.id, o.ratio, o.name, o.count, o.price);
  }
};
std::ostream& operator<<(std::ostream& os, const Out& o) {
  return os << "{" << o.id << ", " << o.ratio << ", \"" << o.name << "\", " << o.count << ", " << o.price << "}";
}

class settle_builders : public ::testing::Test {
 protected:
  std::shared_ptr<xbase::Table> table(const char* name, const std::vector<xbase::FieldSpec>& fields,
                                   const std::vector<xbase::TagSpec>& tags = {}) {
    const std::string path = QDir(folder).filePath(name).toStdString();
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(xbase::create_table(path, fields, tags).ok());
    auto t = xbase::open_table(path);
    EXPECT_TRUE(t.ok()) << t.status().to_string();
    return t.value();
  }
  static std::string cp(const char* s) { return velmo::cp949::to_std(QString::fromUtf8(s)); }

  void SetUp() override { fresh(); }

  // New, empty tables in a folder of their own (for the cases of a table).
  void fresh(bool tagged = false) {
    // The cursor goes before the table it works on, which the loop then closes.
    job.reset();
    // On the first call, from SetUp, the pointers are still empty, hence the test before close.
    for (auto* t : {&work, &card, &member1, &job_table})
      if (*t) (*t)->close(), t->reset();
    folder = QDir(dir.path()).filePath(QString::number(++round));
    QDir().mkpath(folder);
    // Tagged as the installation's tables are: `work` on a descending date,
    // `card` on the date and more.
    std::vector<xbase::TagSpec> work_tags, card_tags;
    if (tagged) {
      work_tags = {{"ymd", "ymd", "", true, false}};
      card_tags = {{"workno", "ymd+id1", "", false, false}};
    }
    work = table("work.dbf", {{"ymd", 'C', 10, 0}, {"service", 'N', 1, 0}, {"worker", 'C', 20, 0}, {"menu", 'C', 20, 0}, {"price", 'N', 7, 0}},
                 work_tags);
    card = table("card.dbf", {{"ymd", 'C', 10, 0}, {"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"price", 'N', 7, 0}, {"use", 'N', 7, 0}},
                 card_tags);
    member1 = table("member1.dbf", {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 20, 0}, {"bounus", 'N', 7, 0}},
                    {{"id", "id1+id2", "", false, false}});
    // The fields and tags come from the print job code, not from a copy here, so the builders meet
    // the widths that code defines.
    job_table = table("pddesk1.dbf", velmo::printjob::settle_fields(), velmo::printjob::settle_tags());
    job = std::make_unique<xbase::Cursor>(job_table);
  }

  void lines(std::vector<Line> ls) {
    xbase::Cursor c(work);
    for (const Line& l : ls) {
      c.append_blank();
      c.set_text("ymd", l.ymd);
      c.set_number("service", l.service);
      c.set_text("worker", cp(l.worker));
      c.set_text("menu", cp(l.menu));
      c.set_number("price", l.price);
    }
  }
  void visits(std::vector<Visit> vs) {
    xbase::Cursor c(card);
    for (const Visit& v : vs) {
      c.append_blank();
      c.set_text("ymd", v.ymd);
      c.set_text("id1", v.id1);
      c.set_text("id2", v.id2);
      c.set_number("price", v.price);
      c.set_number("use", v.use);
    }
  }
  void members(std::vector<Member> ms) {
    xbase::Cursor c(member1);
    for (const Member& m : ms) {
      c.append_blank();
      c.set_text("id1", m.id1);
      c.set_text("id2", m.id2);
      // The field holds 20 bytes and a Hangul syllable takes two in CP949, so ten syllables just
      // fit.
      c.set_text("name", velmo::cp949::cut(cp(m.name), 20));
      c.set_number("bounus", m.bounus);
    }
  }
  std::vector<Out> rows(const char* order = "") {
    std::vector<Out> out;
    xbase::Cursor c(job_table);
    // An empty name selects no tag, so rows come in record order, which the expected lists rely
    // on.
    c.set_order(order);
    for (c.first(); !c.eof(); c.next()) {
      std::string n = c.text("name");
      while (!n.empty() && n.back() == ' ') n.pop_back();
      out.push_back({int(c.number("id")), int(c.number("ratio")), velmo::cp949::decode(n).toStdString(), int(c.number("count")),
                     int(c.number("price"))});
    }
    return out;
  }

  QTemporaryDir dir;
  QString folder;
  int round = 0;
  std::shared_ptr<xbase::Table> work, card, member1, job_table;
  std::unique_ptr<xbase::Cursor> job;
  // Both ends count: a line of 03.31 is in, one of 04.01 is out. Dates stand as text of fixed
  // width, year first, so text order is date order.
  const st::Period march{"2024.03.01", "2024.03.31"};
};

const std::string kEq(20, '=');
const std::string kDash(20, '-');

}  // namespace

TEST_F(settle_builders, SalesByDesignerWithBonusUsed) {
  lines({{"2024.03.04", 0, "A", "cut", 10000},
         {"2024.03.05", 0, "B", "perm", 20000},
         {"2024.03.31", 0, "A", "cut", 10000},
         {"2024.03.05", 1, "B", "care", 7000},     // free: service statement only
         {"2024.02.29", 0, "A", "cut", 99000},     // before the period
         {"2024.04.01", 0, "B", "cut", 99000}});   // after it
  // Only the 5000 falls in March. It turns the total of 40000 into the net 35000; the 700 of April
  // must not count.
  visits({{"2024.03.04", "000001", "000001", 10000, 5000}, {"2024.04.01", "000001", "000002", 0, 700}});
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
  // Totals come first, then the groups by name. A has 2 lines with 20000 of 40000, hence 50; the
  // ratio uses the total before bonus is taken off.
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 3, 40000},
                                      {3, 0, kEq, 0, 0},
                                      {3, 0, "보너스사용", 0, 5000},
                                      {3, 0, kDash, 0, 0},
                                      {3, 0, "순매출", 0, 35000},
                                      {3, 0, kEq, 0, 0},
                                      {1, 50, "A", 2, 20000},
                                      {1, 50, "B", 1, 20000}}));
}

TEST_F(settle_builders, SalesWithoutBonusHaveNoBonusRows) {
  lines({{"2024.03.04", 0, "A", "cut", 10000}, {"2024.03.05", 0, "B", "perm", 20000}, {"2024.03.06", 0, "A", "cut", 10000}});
  // A visit is there but its use is 0: the bonus rows hang on the sum used, not on whether visits
  // exist.
  visits({{"2024.03.04", "000001", "000001", 10000, 0}});
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 3, 40000}, {3, 0, kEq, 0, 0}, {1, 50, "A", 2, 20000}, {1, 50, "B", 1, 20000}}));
}

// Each share is rounded by itself and nothing evens out the sum: three equal thirds give 99, while
// 1000 and 7000 of 8000 give 13 + 88 = 101. With a total of 0 the shares are 0.
TEST_F(settle_builders, SharesAreRoundedAndNeverDivideByZero) {
  struct Case {
    std::vector<Line> lines;
    std::vector<int> ratios;
  } cases[] = {
      {{{"2024.03.01", 0, "A", "x", 10000}, {"2024.03.01", 0, "B", "x", 10000}, {"2024.03.01", 0, "C", "x", 10000}}, {33, 33, 33}},
      {{{"2024.03.01", 0, "A", "x", 20000}, {"2024.03.01", 0, "B", "x", 10000}}, {67, 33}},
      {{{"2024.03.01", 0, "A", "x", 1000}, {"2024.03.01", 0, "B", "x", 7000}}, {13, 88}},  // 12.5 -> 13, 87.5 -> 88
      {{{"2024.03.01", 0, "A", "x", 0}, {"2024.03.01", 0, "B", "x", 0}}, {0, 0}},             // total 0
  };
  for (const Case& c : cases) {
    fresh();
    lines(c.lines);
    ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
    std::vector<int> got;
    for (const Out& o : rows())
      if (o.id == 1) got.push_back(o.ratio);
    EXPECT_EQ(got, c.ratios);
  }
}

TEST_F(settle_builders, ByCourseAndBlankDesignerGroups) {
  lines({{"2024.03.01", 0, "", "커트", 10000}, {"2024.03.01", 0, "A", "펌", 30000}, {"2024.03.02", 0, "", "커트", 10000}});
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::menu, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 3, 50000}, {3, 0, kEq, 0, 0}, {1, 40, "커트", 2, 20000}, {1, 60, "펌", 1, 30000}}));

  fresh();
  lines({{"2024.03.01", 0, "", "커트", 10000}, {"2024.03.01", 0, "A", "펌", 30000}});
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
  // A blank designer is a group like the others and comes first; dropping it would leave the group
  // rows short of the 40000 total.
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 2, 40000}, {3, 0, kEq, 0, 0}, {1, 25, "", 1, 10000}, {1, 75, "A", 1, 30000}}));
}

TEST_F(settle_builders, ServicesCountOnlyFreeLines) {
  lines({{"2024.03.04", 1, "A", "두피케어", 15000}, {"2024.03.05", 0, "B", "perm", 20000}, {"2024.03.06", 1, "B", "두피케어", 5000}});
  visits({{"2024.03.04", "000001", "000001", 10000, 5000}});  // bonus plays no part here
  // This builder takes no card table, so the bonus cannot reach it. Shares go by the free total:
  // 15000 of 20000 is 75.
  ASSERT_TRUE(st::dodbf112(work, march, st::GroupBy::worker, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총서비스", 2, 20000}, {3, 0, kEq, 0, 0}, {1, 75, "A", 1, 15000}, {1, 25, "B", 1, 5000}}));
}

TEST_F(settle_builders, EmptyPeriodKeepsTheHeadings) {
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
  // Without lines the total row and its rule are still written, with zeros, and no group row
  // follows.
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 0, 0}, {3, 0, kEq, 0, 0}}));
}

TEST_F(settle_builders, CustomersByAmountBetweenTheBounds) {
  members({{"000001", "000001", "김철수", 0}, {"000001", "000002", "이영희", 0}, {"000001", "000003", "박민수", 0}});
  visits({{"2024.03.02", "000001", "000001", 100000, 20000},   // pays 80,000
          {"2024.03.03", "000001", "000002", 300000, 0},       // 300,000
          {"2024.03.04", "000001", "000003", 400000, 0},
          {"2024.03.09", "000001", "000003", 200000, 0},       // 600,000 in two visits
          {"2024.04.01", "000001", "000001", 900000, 0}});     // outside
  // Bounds are given as flag, upper, lower. They apply to the net sum per customer: 80000 is below
  // 100000, and 400000 + 200000 is above 500000 though neither visit is. The share still divides
  // by everyone's sum: 300000 / 980000 is 30.6 percent, rounded to 31.
  ASSERT_TRUE(st::dodbf211(card, member1, march, {true, 500000, 100000}, *job).ok());
  // Only the 300,000 customer prints, with its share of all 980,000.
  EXPECT_EQ(rows(), (std::vector<Out>{{1, 31, "000001-000002 이영희", 1, 300000}}));
}

TEST_F(settle_builders, CustomersByAmountWithoutBoundsAndUnknownCustomer) {
  // Were the 1 and 1 applied although the flag is false, both customers would exceed the upper
  // bound and vanish.
  for (const st::Bounds& b : {st::Bounds{false, 1, 1}, st::Bounds{true, 0, 0}}) {  // hidden or zero: no bound
    fresh();
    members({{"000001", "000002", "이영희", 0}});
    visits({{"2024.03.03", "000001", "000002", 30000, 0}, {"2024.03.03", "000009", "000077", 10000, 0}});
    ASSERT_TRUE(st::dodbf211(card, member1, march, b, *job).ok());
    EXPECT_EQ(rows(), (std::vector<Out>{{1, 75, "000001-000002 이영희", 1, 30000}, {1, 25, "000009-000077", 1, 10000}}));
  }
}

TEST_F(settle_builders, CustomerTextIsCutToTwentyBytes) {
  members({{"000001", "000001", "ABCDEFGHIJ", 5000}, {"000001", "000002", "가나다라마바사아자차", 3000}});
  // An empty Bounds sets no limits. The numbers, hyphen and blank take 14 bytes, leaving 6: six
  // Latin letters or three Hangul syllables.
  ASSERT_TRUE(st::dodbf212(member1, {}, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{1, 0, "000001-000001 ABCDEF", 0, 5000},  // 6 + 1 + 6 + 1 + 6
                                      {1, 0, "000001-000002 가나다", 0, 3000}}));  // a syllable is never split
}

TEST_F(settle_builders, CustomersByBonusInIdOrderBetweenTheBounds) {
  members({{"000001", "000003", "박민수", 70000},
           {"000001", "000001", "김철수", 5000},
           {"000001", "000002", "이영희", 20000},
           {"000002", "000001", "최다른", 20000}});
  // 70000 is above and 5000 below the bounds. The rest follow by id1, then id2, not in the order
  // entered; this statement gives no share or count, hence the zeros.
  ASSERT_TRUE(st::dodbf212(member1, {true, 50000, 10000}, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{1, 0, "000001-000002 이영희", 0, 20000}, {1, 0, "000002-000001 최다른", 0, 20000}}));

  fresh();
  members({{"000001", "000003", "박민수", 70000}, {"000001", "000001", "김철수", 5000}});
  ASSERT_TRUE(st::dodbf212(member1, {}, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{1, 0, "000001-000001 김철수", 0, 5000}, {1, 0, "000001-000003 박민수", 0, 70000}}));
}

TEST_F(settle_builders, DeletedRowsDoNotCount) {
  lines({{"2024.03.04", 0, "A", "cut", 10000}, {"2024.03.05", 0, "B", "perm", 20000}});
  {
    xbase::Cursor c(work);
    c.first();
    // A marked record stays in the table, so the builder has to skip it: A's 10000 is missing from
    // the total and B's share becomes 100.
    c.mark_deleted();
  }
  ASSERT_TRUE(st::dodbf111(work, card, march, st::GroupBy::worker, *job).ok());
  EXPECT_EQ(rows(), (std::vector<Out>{{3, 0, "총매출", 1, 20000}, {3, 0, kEq, 0, 0}, {1, 100, "B", 1, 20000}}));
}

// The builders read only the period's part of a date tag; the statements
// must be those of a scan in record order, also when the dates were entered
// out of order and the tag runs the other way.
TEST_F(settle_builders, DateTagsGiveTheStatementsOfAFullScan) {
  const std::vector<Line> ls = {{"2024.03.31", 0, "B", "perm", 20000}, {"2024.02.29", 0, "C", "cut", 5000},
                                {"2024.03.01", 0, "A", "cut", 10000}, {"2024.04.01", 0, "D", "dye", 9000},
                                {"2024.03.15", 1, "C", "care", 7000},  {"2024.03.02", 0, "B", "cut", 10000},
                                {"2024.03.01", 1, "A", "care", 3000},  {"", 0, "E", "cut", 1000}};
  const std::vector<Visit> vs = {{"2024.03.31", "000001", "000002", 20000, 1000}, {"2024.03.01", "000001", "000001", 13000, 0},
                                 {"2024.04.01", "000001", "000003", 9000, 500},   {"2024.03.02", "000001", "000002", 10000, 2000},
                                 {"2024.02.29", "000001", "000001", 5000, 0}};
  // March, a single day, three months, a year without data, and two days across a month's end.
  const std::vector<st::Period> periods = {march, {"2024.03.01", "2024.03.01"}, {"2024.02.01", "2024.04.30"},
                                           {"2025.01.01", "2025.12.31"}, {"2024.03.31", "2024.04.01"}};
  for (const st::Period& p : periods) {
    SCOPED_TRACE(p.from.toStdString() + "~" + p.to.toStdString());
    std::vector<std::vector<Out>> expected, got;
    // The untagged run gives the expected rows and the tagged run must match them, row order
    // included, as both are read back in record order.
    for (bool tagged : {false, true}) {
      auto& into = tagged ? got : expected;
      for (int kind = 0; kind < 4; ++kind) {
        fresh(tagged);
        lines(ls);
        visits(vs);
        members({{"000001", "000001", "김철수", 0}, {"000001", "000002", "이영희", 0}});
        xbase::Status s = kind == 0   ? st::dodbf111(work, card, p, st::GroupBy::worker, *job)
                          : kind == 1 ? st::dodbf111(work, card, p, st::GroupBy::menu, *job)
                          : kind == 2 ? st::dodbf112(work, p, st::GroupBy::worker, *job)
                                      : st::dodbf211(card, member1, p, {}, *job);
        ASSERT_TRUE(s.ok()) << s.to_string();
        into.push_back(rows());
      }
    }
    EXPECT_EQ(got, expected);
  }
}

// A year of a large salon is over a billion won: the job takes it.
TEST_F(settle_builders, TotalsOverABillionFit) {
  // 9999999 is the most a 7-digit price holds. 400 of them make 3,999,999,600, beyond the
  // 2,147,483,647 of a 32-bit int.
  std::vector<Line> ls(400, {"2024.06.01", 0, "A", "perm", 9999999});
  lines(ls);
  visits({{"2024.06.01", "000001", "000001", 9999999, 0}});
  ASSERT_TRUE(st::dodbf111(work, card, {"2024.01.01", "2024.12.31"}, st::GroupBy::worker, *job).ok());
  // Read straight from the cursor, since rows() casts to int and could not hold the sum.
  xbase::Cursor c(job_table);
  // The first record is the totals row.
  c.first();
  EXPECT_EQ(c.number("price"), 400.0 * 9999999);
  EXPECT_EQ(c.number("count"), 400);
}
