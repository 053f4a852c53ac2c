// Checkout's figures: the proportional earned bonus, the leave rules of the
// carried-over and used boxes, the change, the stored (rounded) balance and
// the calculator-style digit entry, as tables of cases.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <optional>

#include "fixture_tables.h"
#include "frontdesk/checkout.h"
#include "datastore/check/settlement_journal.h"
#include "frontdesk/ctmoney.h"
#include "frontdesk/rowtext.h"

namespace velmo {
namespace {

struct LeaveCase {
  const char* what;
  VisitFigures visit;              // price, bounus, stock1
  std::optional<double> carried;   // typed into the carried-over box, then left
  double used;                     // typed into the used box, then left
  double received;
  Checkout::UsedLeft how;
  double used_after, earned, balance, to_pay, change;
  long long stored;
};

class ctmoney_Rules : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(ctmoney_Rules, LeavingTheBoxesGivesTheFigures) {
  const LeaveCase& c = GetParam();
  Checkout k(c.visit);
  if (c.carried) {
    k.set_carried_over(*c.carried);
    k.leave_carried_over();
  }
  k.set_received(c.received);
  k.set_used(c.used);
  EXPECT_EQ(k.leave_used(), c.how);
  EXPECT_DOUBLE_EQ(k.used(), c.used_after);
  EXPECT_NEAR(k.earned(), c.earned, 1e-9);
  EXPECT_NEAR(k.balance(), c.balance, 1e-9);
  EXPECT_DOUBLE_EQ(k.to_pay(), c.to_pay);
  EXPECT_NEAR(k.change(), c.change, 1e-9);
  EXPECT_EQ(k.stored_balance(), c.stored);
  // Leaving the used box again with the same amount changes nothing.
  const double earned = k.earned();
  k.leave_used();
  EXPECT_NEAR(k.earned(), earned, 1e-9);
}

using L = Checkout::UsedLeft;
INSTANTIATE_TEST_SUITE_P(
    Cases, ctmoney_Rules,
    ::testing::Values(
        LeaveCase{"use_shrinks_the_bonus", {10000, 500, 3000}, {}, 2000, 0, L::taken, 2000, 400, 1400, 8000,
                  -8000, 1400},
        LeaveCase{"use_1000_of_9000", {9000, 270, 1000}, {}, 1000, 0, L::taken, 1000, 240, 240, 8000, -8000,
                  240},
        LeaveCase{"fraction_is_kept_and_stored_rounded", {9000, 270, 1000}, {}, 333, 0, L::taken, 333,
                  260.01, 927.01, 8667, -8667, 927},
        LeaveCase{"half_rounds_away_from_zero", {2, 5, 10}, {}, 1, 0, L::taken, 1, 2.5, 11.5, 1, -1, 12},
        LeaveCase{"use_equal_to_price", {8000, 400, 9000}, {}, 8000, 0, L::taken, 8000, 0, 1000, 0, 0, 1000},
        LeaveCase{"use_above_carried_over_resets", {10000, 500, 2000}, {}, 2500, 0, L::refused, 0, 500, 2500,
                  10000, 0, 2500},
        LeaveCase{"negative_use_resets", {10000, 500, 2000}, {}, -1, 0, L::refused, 0, 500, 2500, 10000, 0,
                  2500},
        LeaveCase{"reset_loses_a_correction", {10000, 500, 2000}, 3000, 3500, 0, L::refused, 0, 500, 2500,
                  10000, 0, 2500},
        LeaveCase{"use_above_price_is_limited_to_it", {5000, 250, 9000}, {}, 7000, 0, L::limited, 5000, 0,
                  4000, 0, 0, 4000},
        LeaveCase{"received_gives_change", {10000, 500, 3000}, {}, 2000, 50000, L::taken, 2000, 400, 1400,
                  8000, 42000, 1400},
        LeaveCase{"corrected_carried_over_counts", {10000, 500, 1200000}, 1300000, 0, 0, L::taken, 0, 500,
                  1300500, 10000, -10000, 1300500},
        LeaveCase{"all_service_visit_keeps_the_balance", {0, 0, 700}, {}, 0, 0, L::taken, 0, 0, 700, 0, 0, 700},
        LeaveCase{"all_service_visit_takes_no_use", {0, 0, 700}, {}, 300, 0, L::limited, 0, 0, 700, 0, 0,
                  700}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ctmoney_Rules, OpeningFigures) {
  Checkout k({10000, 500, 3000});
  EXPECT_EQ(k.carried_over(), 3000);
  EXPECT_EQ(k.used(), 0);
  EXPECT_EQ(k.earned(), 500);
  EXPECT_EQ(k.balance(), 3500);
  EXPECT_EQ(k.to_pay(), 10000);
  EXPECT_EQ(k.change(), 0);
}

TEST(ctmoney_Rules, CarriedOverBelowUsedReturnsToTheOpeningValue) {
  Checkout k({10000, 500, 3000});
  k.set_used(2000);
  k.leave_used();
  k.set_carried_over(1500);
  k.leave_carried_over();
  EXPECT_EQ(k.carried_over(), 3000);
  EXPECT_DOUBLE_EQ(k.balance(), 3000 - 2000 + 400);
  // A correction above the used amount stands and is no longer the opening value.
  k.set_carried_over(5000);
  k.leave_carried_over();
  EXPECT_EQ(k.carried_over(), 5000);
  EXPECT_EQ(k.carried_over_at_opening(), 3000);
  EXPECT_DOUBLE_EQ(k.balance(), 5000 - 2000 + 400);
  const card::CheckoutFigures f = k.figures();
  EXPECT_EQ(f.carried_over, 5000);
  EXPECT_EQ(f.carried_over_at_opening, 3000);
  EXPECT_EQ(f.used, 2000);
  EXPECT_EQ(f.earned, 400);
  EXPECT_EQ(f.balance, 3400);
}

TEST(ctmoney_Rules, ChangeFollowsEveryReceivedAmount) {
  Checkout k({8000, 0, 0});
  for (auto [received, change] : {std::pair{5.0, -7995.0}, {50.0, -7950.0}, {50000.0, 42000.0}}) {
    k.set_received(received);
    EXPECT_EQ(k.change(), change);
  }
}

struct DigitCase {
  long amount;
  int digit;
  long limit;
  long after;
};

TEST(ctmoney_Rules, DigitEntryIsCalculatorStyleUpToTheLimit) {
  const DigitCase cases[] = {
      {0, 5, kCheckoutAmountLimit, 5},
      {5, 0, kCheckoutAmountLimit, 50},
      {999'999, 9, kCheckoutAmountLimit, 9'999'999},
      {9'999'999, 1, kCheckoutAmountLimit, 9'999'999},  // an eighth digit is refused
      {1'000'000, 0, kCheckoutAmountLimit, 1'000'000},
      {12, 10, kCheckoutAmountLimit, 12},  // not a digit
      {99, 9, 999, 999},
      {99, 9, 998, 99},
  };
  for (const DigitCase& c : cases)
    EXPECT_EQ(digit_entry(c.amount, c.digit, c.limit), c.after) << c.amount << " + " << c.digit;
  EXPECT_EQ(backspace_entry(1234), 123);
  EXPECT_EQ(backspace_entry(7), 0);
}

TEST(ctmoney_Rules, AmountTextsShowWholeUnitsAndBlankForZero) {
  EXPECT_EQ(checkout_amount_text(260.01), QString("260"));
  EXPECT_EQ(checkout_amount_text(1234567), QString("1,234,567"));
  EXPECT_EQ(checkout_amount_text(0.4), QString(""));
  EXPECT_EQ(checkout_amount_text(0), QString(""));
  EXPECT_EQ(checkout_amount_text(-8000), QString("-8,000"));
}

// A visit of 10,000 earning 500 with 3,000 carried over, for customer
// 000012 (row 1 of each table), and a second visit and customer after it.
struct SettleTables {
  testing::Tables t;
  SettleTables() {
    testing::add_customer(t, "000001", "000012", QStringLiteral("김철수"), 3000);
    testing::add_customer(t, "000001", "000013", QStringLiteral("홍길동"), 700);
    testing::Put(*t.card).t("ymd", "2026.03.01").t("workno", "   1").t("id1", "000001").t("id2", "000012")
        .n("price", 10000).n("bounus", 500).n("stock1", 3000);
    testing::Put(*t.card).t("ymd", "2026.03.01").t("workno", "   2").t("id1", "000001").t("id2", "000013")
        .n("price", 5000).n("stock1", 700);
  }
};

Checkout two_thousand_used() {
  Checkout k({10000, 500, 3000});
  k.set_used(2000);
  EXPECT_EQ(k.leave_used(), Checkout::UsedLeft::taken);
  return k;  // earns 400 on the 8,000 paid: balance 1,400
}

// The cursors stand elsewhere (another window moved them); the settlement
// goes to the rows checkout opened on, and only there.
TEST(ctmoney_Store, SettlementGoesToTheVisitAndCustomerCheckoutOpenedOn) {
  SettleTables f;
  xbase::Cursor& visit = *f.t.card;
  xbase::Cursor& member = *f.t.member1;
  ASSERT_TRUE(visit.go(2).ok());
  ASSERT_TRUE(member.go(2).ok());
  std::vector<std::string> reported;
  EXPECT_TRUE(store_settlement(two_thousand_used(), {visit, 1, member, 1},
                               [&](const xbase::Status& st) { reported.push_back(st.to_string()); }));
  EXPECT_TRUE(reported.empty());
  ASSERT_EQ(visit.recno(), 1u);
  EXPECT_EQ(row::number(visit, "check"), 1);
  EXPECT_EQ(row::number(visit, "stock1"), 3000);
  EXPECT_EQ(row::number(visit, "use"), 2000);
  EXPECT_EQ(row::number(visit, "stock2"), 1400);
  ASSERT_EQ(member.recno(), 1u);
  EXPECT_EQ(row::text(member, "date2"), QString("2026.03.01"));
  EXPECT_EQ(row::number(member, "bounus"), 1400);
  // The other visit and customer are as they were.
  ASSERT_TRUE(visit.go(2).ok());
  EXPECT_EQ(row::number(visit, "check"), 0);
  EXPECT_EQ(row::number(visit, "stock2"), 0);
  ASSERT_TRUE(member.go(2).ok());
  EXPECT_EQ(row::number(member, "bounus"), 700);
  EXPECT_EQ(row::text(member, "date2"), QString());
}

// A visit row the store refuses (here a balance wider than its seven places)
// leaves the customer's balance as it was and is not reported as stored:
// the card must then not be written.
TEST(ctmoney_Store, RefusedVisitRowLeavesTheCustomerAlone) {
  SettleTables f;
  xbase::Cursor& visit = *f.t.card;
  xbase::Cursor& member = *f.t.member1;
  const Checkout k({10000, 500, 99'999'999});
  ASSERT_FALSE(k.storable());
  int reported = 0;
  EXPECT_FALSE(store_settlement(k, {visit, 1, member, 1}, [&](const xbase::Status& st) {
    EXPECT_FALSE(st.ok());
    ++reported;
  }));
  EXPECT_GT(reported, 0);
  ASSERT_TRUE(member.go(1).ok());
  EXPECT_EQ(row::number(member, "bounus"), 3000);
  EXPECT_EQ(row::text(member, "date2"), QString());
}

// A checkout killed (SIGKILL, a real second process) at each of its writes
// in turn, then the next start of that workstation: the visit and the
// customer always agree, either both as before or both settled.
TEST(ctmoney_Store, KilledAtEveryWriteTheNextStartLeavesVisitAndCustomerAgreeing) {
  auto fresh = [](SettleTables& f) {
    f.t.member1.reset();
    f.t.card.reset();
    f.t.work1.reset();
    f.t.work2.reset();
    f.t.work3.reset();
    f.t.menulist.reset();
    f.t.member2.reset();
  };
  long writes = 0;
  {
    SettleTables f;
    fresh(f);
    QProcess p;
    p.start(QStringLiteral(SETTLE_KILLER), {f.t.dir.path(), "0"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    writes = p.readAllStandardOutput().trimmed().toLong();
  }
  ASSERT_GE(writes, 4);  // journal, visit row, customer row, journal gone (and index pages)
  int settled = 0, untouched = 0;
  for (long n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    SettleTables f;
    fresh(f);
    QProcess p;
    p.start(QStringLiteral(SETTLE_KILLER), {f.t.dir.path(), QString::number(n)});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);  // it really was killed
    // The next start of that workstation.
    std::vector<std::string> done;
    ASSERT_TRUE(dbcheck::finish_settlements(f.t.dir.path().toStdString(), "desk1", &done).ok());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dbcheck::settlement_journal_path(f.t.dir.path().toStdString(), "desk1"))));
    auto visit = f.t.open("workdata/card.dbf");
    auto member = f.t.open("basedata/member1.dbf");
    ASSERT_TRUE(visit.go(1).ok());
    ASSERT_TRUE(member.go(1).ok());
    if (row::number(visit, "check") == 1) {
      ++settled;
      EXPECT_EQ(row::number(visit, "stock2"), 1400);
      EXPECT_EQ(row::number(visit, "use"), 2000);
      EXPECT_EQ(row::number(member, "bounus"), 1400);
      EXPECT_EQ(row::text(member, "date2"), QString("2026.03.01"));
    } else {
      ++untouched;
      EXPECT_EQ(row::number(visit, "check"), 0);
      EXPECT_EQ(row::number(visit, "stock2"), 0);
      EXPECT_EQ(row::number(member, "bounus"), 3000);
      EXPECT_EQ(row::text(member, "date2"), QString());
    }
    // The other customer and visit are never touched.
    ASSERT_TRUE(member.go(2).ok());
    EXPECT_EQ(row::number(member, "bounus"), 700);
    ASSERT_TRUE(visit.go(2).ok());
    EXPECT_EQ(row::number(visit, "check"), 0);
  }
  EXPECT_GT(settled, 0);
  EXPECT_GT(untouched, 0);
}

}  // namespace
}  // namespace velmo
