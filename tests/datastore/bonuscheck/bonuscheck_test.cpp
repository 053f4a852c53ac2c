// The bonus ledger audit over a generated salon: nothing to report in a
// ledger that adds up, and each planted fault reported at its place with
// the expected and the stored value.
#include "datastore/bonuscheck/bonuscheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>

#include "datastore/bonuscheck/bonuscheck_window.h"
#include "datastore/check/folder.h"
#include "scalegen.h"
#include "xbase/table.h"

namespace bc = velmo::bonuscheck;

namespace {

// The generator is given this date, while the audits run with either this date or kLastDay. The
// same open visits count as today's under kLastDay and as left over from an earlier day under
// kToday.
constexpr const char* kToday = "2026.06.15";  // the day after the generated visits
// The desk's last day: its open visits are today's, not a fault.
constexpr const char* kLastDay = "2026.06.14";

// Each instance generates a whole salon of its own in a temporary directory that is removed with
// it, so a test can damage tables freely. The seed and the date are fixed, which makes every
// instance start from the same input.
struct Folder {
  QTemporaryDir tmp;
  std::string dir;
  Folder() {
    dir = tmp.path().toStdString();
    velmo::testing::lay_out_fresh_folder(tmp.path());
    velmo::scalegen::Options o;
    o.program_dir = dir;
    o.percent = 1;
    o.seed = 5;
    o.today = kToday;
    // GoogleTest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a failed generation is recorded here and the test body still runs.
    EXPECT_TRUE(velmo::scalegen::generate(o).ok());
  }
  std::shared_ptr<xbase::Table> table(const char* rel) {
    auto t = xbase::open_table(dir + "/" + rel);
    EXPECT_TRUE(t.ok()) << t.status().to_string();
    return t.value();
  }
};

// A customer with at least three settled visits, and those visits' rows in
// date and visit order.
struct Chain {
  // The two fields are joined as read, with their padding, because the key is later sought in the
  // id order of member1 and compared with a finding's id1 + id2.
  std::string key;  // id1 + id2
  // Record numbers in workdata/card. Index 1 is the visit the tests damage: with three or more
  // visits it has one before it to carry from and one after it that carries its balance on.
  std::vector<uint32_t> visits;
};

// Groups the card rows by customer and returns the first customer, in key order, whose visits all
// qualify. It has to run before a fault is planted, since a visit reopened by a test would
// disqualify its customer.
Chain settled_chain(Folder& f) {
  auto card = f.table("workdata/card");
  std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> by;
  std::map<std::string, bool> all_settled;
  xbase::Cursor c(card);
  for (c.first(); !c.eof(); c.next()) {
    const std::string key = c.text("id1") + c.text("id2");
    by[key].push_back({c.text("ymd") + c.text("workno"), c.recno()});
    // The flag is set to true at a customer's first row and nowhere else. One row with check 0 or
    // a nonzero use therefore rules the customer out, whatever rows follow.
    if (!all_settled.count(key)) all_settled[key] = true;
    if (c.number("check") == 0 || c.number("use") != 0) all_settled[key] = false;
  }
  for (auto& [key, list] : by) {
    if (list.size() < 3 || !all_settled[key]) continue;
    // Stored order need not be visit order. The pairs sort by the text of ymd and workno, with the
    // record number deciding between equal texts.
    std::sort(list.begin(), list.end());
    Chain chain{key, {}};
    for (auto& [k, r] : list) chain.visits.push_back(r);
    return chain;
  }
  // The empty chain returned after this failure is what the callers' check on chain.visits
  // catches, before they index into it.
  ADD_FAILURE() << "no customer with three settled visits";
  return {};
}

// Adds delta to the stored value instead of replacing it, so the difference a finding should show
// is known without knowing the generated amount. A failed ASSERT leaves this helper but not the
// calling test.
void set_number(const std::shared_ptr<xbase::Table>& t, uint32_t recno, const char* field, double delta) {
  xbase::Cursor c(t);
  ASSERT_TRUE(c.go(recno).ok());
  ASSERT_TRUE(c.set_number(field, c.number(field) + delta).ok());
}

}  // namespace

TEST(bonuscheck, GeneratedLedgerAddsUp) {
  Folder f;
  bc::Result r;
  ASSERT_TRUE(bc::run(f.dir, kLastDay, &r).ok());
  // Guards the next check: an audit that read no visits would have no findings either.
  EXPECT_GT(r.visits, 1000);
  EXPECT_TRUE(r.findings.empty()) << bc::describe(r.findings.front());
  // A day later the visits left open are reported, each of them.
  ASSERT_TRUE(bc::run(f.dir, kToday, &r).ok());
  ASSERT_FALSE(r.findings.empty());
  for (const bc::Finding& x : r.findings) EXPECT_EQ(x.kind, bc::Kind::open) << bc::describe(x);
}

TEST(bonuscheck, PlantedFaultsAreFoundWhereTheyAre) {
  struct Case {
    const char* what;
    // Plants the fault on the chain's middle visit (or its customer).
    std::function<void(Folder&, const Chain&)> plant;
    // One fault can show twice. Raising stock1 by 70 breaks both the carry from the visit before
    // and the sum leading to stock2; lowering stock2 by 30 breaks that sum and then the carry into
    // the next visit.
    std::vector<std::pair<bc::Kind, const char*>> expected;  // kind and field, in report order
    // The sign tells which side was changed. Raising a line's price by 1000 raises the expected
    // total while the visit's stored price stays, giving -1000; raising the customer's own balance
    // by 500 changes the stored side, giving 500.
    double expected_value_delta;                             // stored - expected of the first finding
  };
  const Case cases[] = {
      {"a line's price",
       [](Folder& f, const Chain& ch) {
         auto card = f.table("workdata/card");
         xbase::Cursor v(card);
         v.go(ch.visits[1]);
         // Lines belong to a visit through ymd plus workno, so the same joined text is built from
         // the line rows below.
         const std::string key = v.text("ymd") + v.text("workno");
         auto work = f.table("workdata/work");
         xbase::Cursor l(work);
         for (l.first(); !l.eof(); l.next())
           if (l.text("ymd") + l.text("workno") == key && l.number("service") == 0) {
             ASSERT_TRUE(l.set_number("price", l.number("price") + 1000).ok());
             return;
           }
         FAIL() << "no charged line";
       },
       {{bc::Kind::lines, "price"}},
       -1000},
      {"a visit's carried balance",
       [](Folder& f, const Chain& ch) { set_number(f.table("workdata/card"), ch.visits[1], "stock1", 70); },
       {{bc::Kind::carried, "stock1"}, {bc::Kind::balance, "stock2"}},
       70},
      {"a visit's new balance",
       [](Folder& f, const Chain& ch) { set_number(f.table("workdata/card"), ch.visits[1], "stock2", -30); },
       {{bc::Kind::balance, "stock2"}, {bc::Kind::carried, "stock1"}},
       -30},
      {"the customer's balance",
       [](Folder& f, const Chain& ch) {
         auto m = f.table("basedata/member1");
         xbase::Cursor c(m);
         ASSERT_TRUE(c.set_order("id").ok());
         ASSERT_TRUE(c.seek(ch.key).ok());
         ASSERT_TRUE(c.found());
         ASSERT_TRUE(c.set_number("bounus", c.number("bounus") + 500).ok());
       },
       {{bc::Kind::customer, "bounus"}},
       500},
      {"an open visit of an earlier day",
       [](Folder& f, const Chain& ch) {
         auto card = f.table("workdata/card");
         xbase::Cursor c(card);
         c.go(ch.visits[1]);
         ASSERT_TRUE(c.set_number("check", 0).ok());
       },
       {{bc::Kind::open, "check"}},
       -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new folder for each case keeps the faults from adding up.
    Folder f;
    const Chain chain = settled_chain(f);
    ASSERT_FALSE(chain.visits.empty());
    k.plant(f, chain);
    bc::Result r;
    ASSERT_TRUE(bc::run(f.dir, kLastDay, &r).ok());
    // The count must match exactly, so side effects of a fault that are not listed fail the case.
    // It is fatal because the loop below indexes both lists.
    ASSERT_EQ(r.findings.size(), k.expected.size()) << bc::describe(r.findings.front());
    for (size_t i = 0; i < k.expected.size(); ++i) {
      EXPECT_EQ(r.findings[i].kind, k.expected[i].first) << i;
      EXPECT_EQ(r.findings[i].field, k.expected[i].second) << i;
      EXPECT_EQ(r.findings[i].id1 + r.findings[i].id2, chain.key) << i;
    }
    const bc::Finding& first = r.findings.front();
    EXPECT_EQ(first.stored - first.expected, k.expected_value_delta);
    // A customer finding concerns the member row and not a visit, so its card record number is
    // left unchecked.
    if (first.kind != bc::Kind::customer) EXPECT_EQ(first.card_recno, chain.visits[1]);
  }
}

// The window lists the findings; activating a row hands its customer on.
TEST(bonuscheck, WindowListsFindingsAndOpensTheCustomer) {
  Folder f;
  const Chain chain = settled_chain(f);
  ASSERT_FALSE(chain.visits.empty());
  // Raising stock2 by 10 gives two findings: the balance of this visit in row 0 and the carried
  // amount of the next visit in row 1.
  set_number(f.table("workdata/card"), chain.visits[1], "stock2", 10);
  QString opened;
  velmo::BonusCheckWindow w(QString::fromStdString(f.dir), kLastDay,
                            [&](const QString& id1, const QString& id2) { opened = id1 + id2; });
  ASSERT_TRUE(w.refresh());
  ASSERT_EQ(w.list()->rowCount(), 2);
  EXPECT_EQ(w.list()->item(0, 0)->text(), QStringLiteral("보너스 잔액 계산이 맞지 않음"));
  EXPECT_EQ(w.list()->item(1, 3)->text(), QStringLiteral("이월적립금 (stock1)"));
  // Emitting the signal stands in for the user activating the row, and the callback then fills
  // opened with the two halves of the customer key.
  emit w.list()->cellActivated(1, 0);
  EXPECT_EQ(opened.toStdString(), chain.key);
}

int main(int argc, char** argv) {
  // Qt reads the platform name while QApplication is constructed, so the default must be set
  // before that. A value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
