// The settlement screen's rules without a window: which controls show after
// each choice, what the choices reset, which statement the print button
// builds and the title fields it writes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/dates.h"
#include "management/lsettle/settle_form.h"

using namespace velmo::settle;

namespace velmo::settle {
// How a failed case shows which controls were shown.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{sales " << s.sales_choice << ", kind " << s.period_kind << ", steps " << s.steps << ", from " << s.from
      << ", ~ " << s.tilde << ", to " << s.to << ", bounds " << s.bounds << "}";
}
}  // namespace velmo::settle

namespace {

// Drives SettleForm through the calls a screen would make and checks what it then shows, resets
// and hands to printing. opened() supplies a form whose today is fixed at 2024.03.13, and the
// named actions are small functions that the case tables string together into sequences. Each case
// gets a new form, because a choice leaves state behind that later choices build on: the period
// kind, the list item, the typed bounds. PrintTo makes a mismatch in the shown controls readable.
QDate d(const char* text) { return velmo::date_from_text(QString::fromLatin1(text)); }
QString u(const char* s) { return QString::fromUtf8(s); }

// The screen on a Wednesday.
SettleForm opened() {
  return SettleForm([] { return d("2024.03.13"); });
}

using Action = std::function<void(SettleForm&)>;
const Action sales = [](SettleForm& f) { f.choose_report_kind(ReportKind::sales); };
const Action customers = [](SettleForm& f) { f.choose_report_kind(ReportKind::customers); };
// List items count from 0, and their meaning follows the report kind: item 1 is 상품별 under sales
// but 보너스 under customers.
const Action second_item = [](SettleForm& f) { f.choose_list(1); };
const Action first_item = [](SettleForm& f) { f.choose_list(0); };
const Action monthly = [](SettleForm& f) { f.choose_period_kind(PeriodKind::monthly); };
const Action daily = [](SettleForm& f) { f.choose_period_kind(PeriodKind::daily); };

struct ShownCase {
  const char* what;
  std::vector<Action> actions;
  QStringList items;
  Shown want;
};

TEST(lsettle_form, Visibility) {
  const QStringList sales_items{u("직원별"), u("상품별")};
  const QStringList customer_items{u("매상액"), u("보너스")};
  //                       sales  kind   steps  from   ~      to     bounds
  const Shown day_sales{true, true, true, true, false, false, false};
  const Shown range_sales{true, true, true, true, true, true, false};
  const Shown day_amounts{false, true, true, true, false, false, true};
  const Shown range_amounts{false, true, true, true, true, true, true};
  const Shown bonus{false, false, false, false, false, false, true};
  // The period kind outlives a change of report kind or list item: after monthly, customers,
  // second_item, first_item the controls are again those of a range. The list item does not
  // outlive a choice of report kind: choosing customers a second time goes back from 보너스 to 매상액.
  const ShownCase cases[] = {
      {"at opening", {}, sales_items, day_sales},
      {"a range shows the to-date and ~", {monthly}, sales_items, range_sales},
      {"back to a day hides them", {monthly, daily}, sales_items, day_sales},
      {"by course, same controls", {monthly, second_item}, sales_items, range_sales},
      {"customers by amount, a day", {customers}, customer_items, day_amounts},
      {"customers by amount, a month", {monthly, customers}, customer_items, range_amounts},
      {"bonus balances hide the period", {monthly, customers, second_item}, customer_items, bonus},
      {"amount again brings it back", {monthly, customers, second_item, first_item}, customer_items, range_amounts},
      {"sales after bonus balances", {monthly, customers, second_item, sales}, sales_items, range_sales},
      {"customers again selects amounts", {customers, second_item, customers}, customer_items, day_amounts},
  };
  for (const ShownCase& c : cases) {
    SettleForm f = opened();
    for (const Action& a : c.actions) a(f);
    EXPECT_EQ(f.shown(), c.want) << c.what;
    EXPECT_EQ(f.list_items(), c.items) << c.what;
  }
}

TEST(lsettle_form, Opening) {
  SettleForm f = opened();
  EXPECT_EQ(f.report_kind(), ReportKind::sales);
  EXPECT_EQ(f.list_text(), u("직원별"));
  EXPECT_EQ(f.sales_text(), u("매출"));
  EXPECT_EQ(f.period_kind(), PeriodKind::daily);
  EXPECT_EQ(f.from(), d("2024.03.13"));
  EXPECT_EQ(f.to(), d("2024.03.13"));
  EXPECT_EQ(f.upper(), 0);
  EXPECT_EQ(f.lower(), 0);
  EXPECT_EQ(f.statement(), Statement::sales);
}

// Choosing a report kind, a list item or a period kind starts again from
// today; a step or a picked date does not.
TEST(lsettle_form, ChoicesStartFromToday) {
  const std::vector<std::pair<const char*, Action>> resets = {
      {"report kind", customers}, {"list item", second_item}, {"period kind", monthly}};
  for (const auto& [what, action] : resets) {
    SettleForm f = opened();
    // The week of 2024.03.13 starts on Sunday 03.10; two steps back lead through 03.03 to 02.25, a
    // week that ends on 03.02 and so no longer holds today.
    f.choose_period_kind(PeriodKind::weekly);
    f.step(-1);
    f.step(-1);
    // ASSERT, since without the move away from today the checks below would pass for an action
    // that resets nothing.
    ASSERT_EQ(f.from(), d("2024.02.25"));
    action(f);
    // Only today's place inside the period is checked, as the length differs by action: monthly
    // gives 03.01 to 03.31, while the other two set no period kind.
    EXPECT_LE(f.from(), d("2024.03.13")) << what;
    EXPECT_GE(f.to(), d("2024.03.13")) << what;
  }
  SettleForm f = opened();
  f.choose_period_kind(PeriodKind::monthly);
  // Picked dates are taken as they are: under the monthly kind 03.05 to 03.20 stays and is not
  // widened to the whole month.
  f.pick_from(d("2024.03.05"));
  f.pick_to(d("2024.03.20"));
  f.choose_sales_choice(1);  // the sales-or-service list starts nothing
  EXPECT_EQ(f.period().from, "2024.03.05");
  EXPECT_EQ(f.period().to, "2024.03.20");
}

// period() must repeat the from-date for a daily statement; reading the to-date box would give
// 03.02 to 03.13, eleven days too many.
TEST(lsettle_form, DailyStatementCoversTheFromDate) {
  SettleForm f = opened();
  f.choose_period_kind(PeriodKind::monthly);
  f.choose_period_kind(PeriodKind::daily);
  f.pick_from(d("2024.03.02"));  // the hidden to-date box keeps 2024.03.13
  EXPECT_EQ(f.period().from, "2024.03.02");
  EXPECT_EQ(f.period().to, "2024.03.02");
  EXPECT_EQ(f.period_field(), u("기간:2024.03.02"));
}

TEST(lsettle_form, BoundsKeptAcrossReportKinds) {
  SettleForm f = opened();
  f.choose_report_kind(ReportKind::customers);
  f.set_upper(500000);
  f.set_lower(100000);
  f.choose_report_kind(ReportKind::sales);
  EXPECT_FALSE(f.bounds().has_upper());  // hidden bounds count for nothing
  EXPECT_EQ(f.bounds_field(), "");
  f.choose_report_kind(ReportKind::customers);
  EXPECT_EQ(f.upper(), 500000);
  EXPECT_EQ(f.lower(), 100000);
  EXPECT_TRUE(f.bounds().has_upper());
  EXPECT_TRUE(f.bounds().has_lower());
  // Bounds are held between 0 and kMaxBound, so a negative entry becomes 0, which counts as no
  // bound, and 5e12 comes down to the maximum.
  f.set_upper(-5);
  f.set_lower(5e12);
  EXPECT_EQ(f.upper(), 0);
  EXPECT_EQ(f.lower(), kMaxBound);
}

struct JobCase {
  const char* what;
  std::vector<Action> actions;
  Statement statement;
  // 1 for both statements over sales lines, 2 for both over customers.
  int title_kind;
  const char* heading;
  const char* period;
  const char* bounds;
};

TEST(lsettle_form, WhatThePrintButtonBuilds) {
  const Action service = [](SettleForm& f) { f.choose_sales_choice(1); };
  const Action both_bounds = [](SettleForm& f) { f.set_upper(500000), f.set_lower(100000); };
  const Action lower_only = [](SettleForm& f) { f.set_lower(100000); };
  const Action upper_only = [](SettleForm& f) { f.set_upper(1234567); };
  // The fields follow the form's state after the last action. Bonus balances have no period, so
  // the last case leaves that field empty even after monthly, while 서비스, chosen before its list
  // was hidden, still stands in the heading. Bounds print upper first, with thousands separators
  // and the list item's text in front, and ~ joins them only when both are set.
  const JobCase cases[] = {
      {"sales per designer, a day", {}, Statement::sales, 1, "매출현황(직원별:매출)", "기간:2024.03.13", ""},
      {"sales per course, a month", {monthly, second_item}, Statement::sales, 1, "매출현황(상품별:매출)",
       "기간:2024.03.01~2024.03.31", ""},
      {"services per designer", {service}, Statement::services, 1, "매출현황(직원별:서비스)", "기간:2024.03.13", ""},
      {"bounds typed for customers do not print with sales", {customers, both_bounds, sales}, Statement::sales, 1,
       "매출현황(직원별:매출)", "기간:2024.03.13", ""},
      {"customers by amount between bounds", {monthly, customers, both_bounds}, Statement::customer_amounts, 2,
       "고객현황(매상액:매출)", "기간:2024.03.01~2024.03.31", "매상액:500,000이하~100,000이상"},
      {"lower bound only", {customers, lower_only}, Statement::customer_amounts, 2, "고객현황(매상액:매출)",
       "기간:2024.03.13", "매상액:100,000이상"},
      {"upper bound only", {customers, upper_only}, Statement::customer_amounts, 2, "고객현황(매상액:매출)",
       "기간:2024.03.13", "매상액:1,234,567이하"},
      {"bonus balances keep the hidden sales choice", {service, monthly, customers, second_item, lower_only},
       Statement::customer_bonus, 2, "고객현황(보너스:서비스)", "", "보너스:100,000이상"},
  };
  for (const JobCase& c : cases) {
    SettleForm f = opened();
    for (const Action& a : c.actions) a(f);
    EXPECT_EQ(f.statement(), c.statement) << c.what;
    EXPECT_EQ(f.title_kind(), c.title_kind) << c.what;
    EXPECT_EQ(f.heading_field(), u(c.heading)) << c.what;
    EXPECT_EQ(f.period_field(), u(c.period)) << c.what;
    EXPECT_EQ(f.bounds_field(), u(c.bounds)) << c.what;
  }
  // Grouping follows the list item: 1 groups by course, 0 by designer; going back checks that the
  // change works both ways.
  SettleForm f = opened();
  second_item(f);
  EXPECT_EQ(f.group_by(), velmo::settle::GroupBy::menu);
  first_item(f);
  EXPECT_EQ(f.group_by(), velmo::settle::GroupBy::worker);
}

}  // namespace
