// scalegen over a small folder: the rows keep the desk's promises (replayed
// like a ledger), the database check finds nothing to mend, another xBase
// reader reads every table, and a seed always gives the same bytes.
#include "scalegen.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <cmath>
#include <map>
#include <sstream>

#include "common/cp949.h"
#include "datastore/check/check.h"
#include "datastore/check/folder.h"
#include "settings/ini.h"
#include "xbase/table.h"

namespace {

using velmo::testing::lay_out_fresh_folder;

// Day the generator is told to take as today. The history stops the day before, so the tests below
// expect 2026.06.14 as the last day. The dotted form matters: the same date with dashes is
// refused.
constexpr const char* kToday = "2026.06.15";
// Paths relative to the program folder, without an extension, because the tests append .dbf or
// .cdx themselves. Both folder prefixes are nine characters long, which the dbfread test relies on
// when it cuts the bare table name out with substr(9).
const char* const kTables[] = {"basedata/member1",   "basedata/tel",      "basedata/member2",
                               "basedata/menulist",  "workdata/card",     "workdata/work",
                               "basedata/worker",    "workdata/worktime", "workdata/preport",
                               "workdata/expdmoney", "workdata/exppmoney"};

// Reads in binary mode so the comparisons are byte for byte. A file that cannot be opened gives an
// empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Drops only the trailing padding of a fixed-width field; leading blanks stay. A field of nothing
// but blanks becomes empty, which is how an unpaid shift is recognised below.
std::string trimmed(std::string v) {
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// A scratch program folder as an installation lays it out, filled by scalegen.
struct Folder {
  // Owns the folder on disk, which is removed together with this object.
  QTemporaryDir tmp;
  std::string dir;
  velmo::scalegen::Counts counts;
  xbase::Status status;

  // The shipped files must be laid out before generate() fills them. A fatal gtest assertion
  // cannot be used in a constructor, so the outcome is kept in status and each test asserts it
  // before reading any table.
  Folder(double percent, uint64_t seed) {
    dir = tmp.path().toStdString();
    lay_out_fresh_folder(tmp.path());
    velmo::scalegen::Options o;
    o.program_dir = dir;
    o.percent = percent;
    o.seed = seed;
    o.today = kToday;
    status = velmo::scalegen::generate(o, &counts);
  }
  std::string path(const char* rel) const { return dir + "/" + rel; }
};

class ScalegenTest : public ::testing::Test {
 protected:
  // Generates one folder at 1 percent with seed 42 and shares it among all tests of the fixture. A
  // test must therefore leave the tables as it found them, or the result of the others would
  // depend on the order they run in.
  static void SetUpTestSuite() { folder_ = new Folder(1, 42); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static Folder* folder_;
};
Folder* ScalegenTest::folder_ = nullptr;

TEST_F(ScalegenTest, FolderHasTheSizeAskedForAndTheShopId) {
  ASSERT_TRUE(folder_->status.ok()) << folder_->status.to_string();
  const auto& c = folder_->counts;
  struct Expect {
    const char* table;
    long rows;
  } expect[] = {{"basedata/member1", 1000}, {"basedata/tel", 1000}, {"basedata/member2", 12},
                {"basedata/menulist", 40},  {"workdata/card", 2000}, {"workdata/work", 10000}};
  for (const Expect& e : expect) EXPECT_EQ(long(velmo::testing::physical_rows(folder_->path(e.table))), e.rows) << e.table;
  // The span is 7 x 365 = 2555 days counting both ends. The leap days of 2020 and 2024 are why it
  // starts on June 17 and not June 15.
  EXPECT_EQ(c.first_day, "2019.06.17");
  EXPECT_EQ(c.last_day, "2026.06.14");
  // The share of free lines is only near 2 percent, hence the tolerance: with 10000 lines,
  // anything from 140 to 260 passes.
  EXPECT_NEAR(double(c.free_lines) / double(c.lines), 0.02, 0.006);
  EXPECT_EQ(velmo::ini::read(QString::fromStdString(folder_->path("config.ini")), "ThisShop", "ID", 16), "000001");
  // Six categories in the course menu.
  std::map<std::string, int> categories;
  for (const std::string& s : velmo::testing::column(folder_->path("basedata/menulist.dbf"), "sort")) ++categories[s];
  EXPECT_EQ(categories.size(), 6u);
}

TEST(ScalegenPlan, RowsScaleWithThePercentage) {
  // Customers, visits and lines follow the percentage exactly, but open visits do not fall below
  // one: 1 percent of 50 would be half a visit, and 0.01 percent far less, yet both cases expect
  // 1.
  struct Case {
    double percent;
    long customers, visits, lines, open;
  } cases[] = {{100, 100000, 200000, 1000000, 50}, {10, 10000, 20000, 100000, 5}, {1, 1000, 2000, 10000, 1},
               {0.01, 10, 20, 100, 1}};
  for (const Case& c : cases) {
    const auto p = velmo::scalegen::plan(c.percent);
    EXPECT_EQ(p.customers, c.customers) << c.percent;
    EXPECT_EQ(p.visits, c.visits) << c.percent;
    EXPECT_EQ(p.lines, c.lines) << c.percent;
    EXPECT_EQ(p.open_visits, c.open) << c.percent;
  }
}

// Replays visits and lines as the desk made them and checks every promise.
TEST_F(ScalegenTest, LedgerReplays) {
  ASSERT_TRUE(folder_->status.ok());
  struct Sums {
    long price = 0, bonus = 0, lines = 0, waiting = 0;
  };
  // Filled from the lines first, so that each visit can be compared with its sums in a single pass
  // afterwards. The date has a fixed width, so joining it with the visit number cannot make two
  // visits share a key.
  std::map<std::string, Sums> by_visit;  // ymd + workno
  {
    auto t = xbase::open_table(folder_->path("workdata/work"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor w(t.value());
    for (w.first(); !w.eof(); w.next()) {
      Sums& s = by_visit[w.text("ymd") + w.text("workno")];
      ++s.lines;
      if (w.number("done") == 0) ++s.waiting;
      // A line with service set still counts as a line of its visit, but adds neither price nor
      // bonus to it.
      if (w.number("service") == 0) {
        s.price += long(w.number("price"));
        s.bonus += long(w.number("bounus"));
      }
    }
  }
  // What is carried from one visit of a customer to the next. It works only because the visits are
  // read in the order of time, which the loop asserts as it goes.
  struct Ledger {
    long balance = 0;
    std::string last_settled;
    bool open = false;
  };
  std::map<std::string, Ledger> by_customer;
  std::string previous_key, last_day;
  long open_visits = 0, open_on_last_day = 0, settled_after_open = 0;
  long per_day_number = 0;
  auto t = xbase::open_table(folder_->path("workdata/card"));
  ASSERT_TRUE(t.ok());
  xbase::Cursor v(t.value());
  for (v.first(); !v.eof(); v.next()) {
    const std::string ymd = v.text("ymd"), workno = v.text("workno");
    // Stored order is the order of the days, visit numbers counting from 1.
    ASSERT_LE(previous_key, ymd + workno);
    // The first ten characters of the previous key are its date. On the first row that key is
    // empty, so the comparison fails and the count starts at 1.
    per_day_number = ymd == previous_key.substr(0, 10) ? per_day_number + 1 : 1;
    // The number is right-aligned in four columns: for 12, four blanks plus "12" is cut from
    // position 2, leaving two blanks and "12". Blanks sort before digits, so comparing keys as
    // text also follows the visit numbers.
    ASSERT_EQ(workno, (std::string(4, ' ') + std::to_string(per_day_number)).substr(std::to_string(per_day_number).size()));
    previous_key = ymd + workno;
    last_day = ymd;

    const Sums& s = by_visit[ymd + workno];
    // The lookup above creates an empty entry for a visit that has no lines, so such a visit is
    // caught here with a count of 0.
    ASSERT_GT(s.lines, 0) << ymd << workno;
    EXPECT_EQ(long(v.number("price")), s.price) << ymd << workno;
    EXPECT_EQ(long(v.number("bounus")), s.bonus) << ymd << workno;

    ASSERT_EQ(v.text("id1"), "000001");
    Ledger& c = by_customer[v.text("id2")];
    const long stock1 = long(v.number("stock1")), stock2 = long(v.number("stock2")), use = long(v.number("use"));
    EXPECT_EQ(stock1, c.balance) << "visit " << ymd << workno;
    // The flag is never cleared once set, so any later visit of the same customer fails here.
    EXPECT_FALSE(c.open) << "a customer's visit after an open one";
    EXPECT_GE(use, 0);
    EXPECT_LE(use, stock1);
    // An open visit has neither spent nor earned anything yet, so the balance passes through it
    // unchanged.
    if (v.number("check") == 0) {
      ++open_visits;
      EXPECT_EQ(use, 0);
      EXPECT_EQ(stock2, stock1);
      c.open = true;
    } else {
      // Counts settled visits stored after any open one, whoever the customer is. It has to stay 0
      // for the open visits to form the tail of the table.
      if (open_visits) ++settled_after_open;
      EXPECT_EQ(s.waiting, 0) << "settled visit with waiting lines";
      // With 5000 before the visit, 1000 used and 300 earned, the balance afterwards must be 4300.
      EXPECT_EQ(stock2, stock1 - use + long(v.number("bounus")));
      c.last_settled = ymd;
    }
    c.balance = stock2;
  }
  EXPECT_EQ(open_visits, folder_->counts.open_visits);
  EXPECT_EQ(settled_after_open, 0) << "the open visits are the last of the last day";
  EXPECT_EQ(last_day, folder_->counts.last_day);
  (void)open_on_last_day;

  auto m = xbase::open_table(folder_->path("basedata/member1"));
  ASSERT_TRUE(m.ok());
  xbase::Cursor cust(m.value());
  long with_visits = 0;
  for (cust.first(); !cust.eof(); cust.next()) {
    // Uses find() so that customers without a visit add no entry; their stored balance must be 0.
    const auto it = by_customer.find(cust.text("id2"));
    const long balance = it == by_customer.end() ? 0 : it->second.balance;
    EXPECT_EQ(long(cust.number("bounus")), balance) << cust.text("id2");
    EXPECT_LE(trimmed(cust.text("date1")), trimmed(cust.text("date2")));
    if (it != by_customer.end()) {
      ++with_visits;
      // A customer whose only visit is still open has no settled day, so there is no date to
      // compare with.
      if (!it->second.last_settled.empty()) {
        EXPECT_EQ(cust.text("date2"), it->second.last_settled);
      }
    }
    // Names are Hangul in CP949: two, three or four syllables.
    const QString name = velmo::cp949::decode(trimmed(cust.text("name")));
    // Each Hangul syllable in the range checked below is one QChar, so size() counts syllables.
    ASSERT_GE(name.size(), 2);
    for (QChar ch : name) ASSERT_TRUE(ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3) << name.toStdString();
  }
  // Some customers never came back: a desk sees both kinds.
  EXPECT_GT(with_visits, 0);
  EXPECT_LT(with_visits, folder_->counts.customers);
}

// Turns "08:30:15" into 28800 + 1800 + 15 = 30615. Hours are not limited to 23, so it also reads
// the summed times of the pay records.
long seconds_of(const std::string& hms) {
  long h = 0, m = 0, sec = 0;
  std::sscanf(hms.c_str(), "%ld:%ld:%ld", &h, &m, &sec);
  return h * 3600 + m * 60 + sec;
}

// Each pay record took exactly the shifts stamped with its pay date, and
// only the last twelve months are left for a pay run.
TEST_F(ScalegenTest, PayRecordsAddUpTheirShifts) {
  ASSERT_TRUE(folder_->status.ok());
  std::map<std::string, long> shift_seconds;  // code1 + pay date
  std::string first_unpaid, last_paid_shift;
  {
    auto t = xbase::open_table(folder_->path("workdata/worktime"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    for (c.first(); !c.eof(); c.next()) {
      const std::string paid = trimmed(c.text("time4")), in = c.text("time1");
      // Position 11 is where the time of day starts, after the ten-character date and a blank.
      // Only the times are subtracted, so a shift has to begin and end on the same day.
      ASSERT_EQ(seconds_of(c.text("time3")), seconds_of(c.text("time2").substr(11)) - seconds_of(in.substr(11)));
      if (paid.empty()) {
        if (first_unpaid.empty() || in < first_unpaid) first_unpaid = in;
      } else {
        shift_seconds[c.text("code1") + paid] += seconds_of(c.text("time3"));
        last_paid_shift = std::max(last_paid_shift, in);
      }
    }
  }
  // Paid and unpaid shifts must not overlap in time, across all workers together.
  EXPECT_LT(last_paid_shift, first_unpaid);
  EXPECT_EQ(first_unpaid.substr(0, 8), "2025.07.");
  auto t = xbase::open_table(folder_->path("workdata/preport"));
  ASSERT_TRUE(t.ok());
  xbase::Cursor p(t.value());
  long records = 0;
  for (p.first(); !p.eof(); p.next(), ++records) {
    const long seconds = shift_seconds[p.text("code1") + p.text("time4")];
    EXPECT_EQ(seconds_of(p.text("time3")), seconds) << p.text("code1") << p.text("time4");
    // Pay is by the second, rounded to a whole amount: 5400 seconds at a rate of 10001 give
    // 15001.5, stored as 15002.
    EXPECT_EQ(long(p.number("money")), std::lround(double(seconds) * p.number("payrate") / 3600.0));
  }
  // Catches shifts stamped with a pay date for which no pay record was written: such a group
  // leaves the record count short.
  EXPECT_EQ(size_t(records), shift_seconds.size());
}

// What the database check would mend (rows without keys, broken tags) it
// finds none of: every table file stays byte for byte as scalegen wrote it.
TEST_F(ScalegenTest, DatabaseCheckFindsNothingToMend) {
  ASSERT_TRUE(folder_->status.ok());
  std::map<std::string, std::string> before;
  for (const char* t : kTables)
    for (const char* ext : {".dbf", ".cdx"}) before[std::string(t) + ext] = slurp(folder_->path(t) + ext);
  std::vector<std::string> problems;
  velmo::dbcheck::Hooks hooks;
  hooks.report = [&](const velmo::dbcheck::Problem& p) { problems.push_back(p.place + ": " + p.message); };
  velmo::dbcheck::Check check(folder_->dir, "desk1", hooks);
  check.open();
  check.run();
  check.close();
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(check.passed_over(), 0);
  // Compared after close(), so that whatever the check might have written is in the files by then.
  for (const auto& [file, bytes] : before) EXPECT_TRUE(slurp(folder_->path(file.c_str())) == bytes) << file;
}

// Another xBase reader (python dbfread) reads every table, text as CP949
// without a bad byte, to the same row counts and sums.
TEST_F(ScalegenTest, PythonDbfreadReadsEveryTable) {
  ASSERT_TRUE(folder_->status.ok());
  const std::string script = folder_->path("read.py");
  {
    std::ofstream py(script);
    // A table without a SERVICE field counts every row, as if it were 0. Strict decoding raises an
    // exception on a bad byte, which ends the script with a non-zero exit code.
    py << "import sys, dbfread\n"
          "for p in sys.argv[1:]:\n"
          "    t = dbfread.DBF(p + '.dbf', encoding='cp949', char_decode_errors='strict')\n"
          "    rows = list(t)\n"
          "    total = sum(int(r['PRICE']) for r in rows if r.get('SERVICE', 0) == 0) if 'PRICE' in t.field_names else 0\n"
          "    print(p.split('/')[-1], len(rows), total)\n";
  }
  std::string cmd = "/usr/bin/python3 " + script;
  for (const char* t : kTables) cmd += " " + folder_->path(t);
  // Errors are merged into the output, so a Python traceback appears in the failure message.
  FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string got;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) got += buf;
  ASSERT_EQ(pclose(pipe), 0) << got;

  long card_total = 0;
  {
    auto t = xbase::open_table(folder_->path("workdata/card"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    for (c.first(); !c.eof(); c.next()) card_total += long(c.number("price"));
  }
  long menu_total = 0;
  {
    auto t = xbase::open_table(folder_->path("basedata/menulist"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    for (c.first(); !c.eof(); c.next()) menu_total += long(c.number("price"));
  }
  std::string expect;
  for (const char* t : kTables) {
    const std::string name = std::string(t).substr(9);
    // The work table is expected to give the same total as card, because the price of a visit is
    // the sum of its lines without service.
    const long total = name == "menulist" ? menu_total : name == "card" || name == "work" ? card_total : 0;
    expect += name + " " + std::to_string(velmo::testing::physical_rows(folder_->path(t) + ".dbf")) + " " +
              std::to_string(total) + "\n";
  }
  EXPECT_EQ(got, expect);
}

TEST(Scalegen, SameSeedSameBytesOtherSeedOtherRows) {
  // Folders a and b differ only in their location, so equal bytes also show that the path does not
  // leak into the tables.
  Folder a(0.5, 9), b(0.5, 9), c(0.5, 10);
  ASSERT_TRUE(a.status.ok() && b.status.ok() && c.status.ok());
  for (const char* t : kTables)
    for (const char* ext : {".dbf", ".cdx"}) {
      const std::string rel = std::string(t) + ext;
      EXPECT_TRUE(slurp(a.path(rel.c_str())) == slurp(b.path(rel.c_str()))) << rel;
    }
  EXPECT_FALSE(slurp(a.path("workdata/work.dbf")) == slurp(c.path("workdata/work.dbf")));
  EXPECT_FALSE(slurp(a.path("basedata/member1.dbf")) == slurp(c.path("basedata/member1.dbf")));
}

TEST(Scalegen, RefusesWhatItCannotMake) {
  QTemporaryDir tmp;
  struct Case {
    std::string dir;
    double percent;
    const char* today;
  } cases[] = {{tmp.path().toStdString() + "/missing", 1, kToday},
               {tmp.path().toStdString(), 0, kToday},
               {tmp.path().toStdString(), -5, kToday},
               {tmp.path().toStdString(), 1, "2026-06-15"},
               {tmp.path().toStdString(), 1, "2026.02.30"}};
  // Covers a folder that does not exist, a percentage of zero or below, a date with the wrong
  // separators, and a well-formed date that is not in the calendar.
  for (const Case& c : cases) {
    velmo::scalegen::Options o{c.dir, c.percent, 1, c.today};
    EXPECT_FALSE(velmo::scalegen::generate(o).ok()) << c.dir << " " << c.percent << " " << c.today;
  }
}

}  // namespace
