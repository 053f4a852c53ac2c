/*
 * Holds the choices behind the screen and applies the rules that link them. Choosing a report kind
 * runs the list rule, which runs the period rule while the period kind is shown; choosing a list
 * item or a period kind enters the same chain further down. The print side then reads the result
 * through statement(), period(), bounds() and the text fields.
 */
#include "settle_form.h"

#include <algorithm>
#include <cmath>

#include "common/dates.h"
#include "management/settle/statement_texts.h"

namespace velmo::settle {

QString report_kind_text(ReportKind kind) {
  return kind == ReportKind::sales ? QStringLiteral("매출현황") : QStringLiteral("고객현황");
}

QString period_kind_text(PeriodKind kind) {
  switch (kind) {
    case PeriodKind::daily: return QStringLiteral("일간");
    case PeriodKind::weekly: return QStringLiteral("주간");
    case PeriodKind::monthly: return QStringLiteral("월간");
    case PeriodKind::yearly: return QStringLiteral("년간");
  }
  return {};
}

SettleForm::SettleForm(std::function<QDate()> today) : today_(std::move(today)) {
  // This must come first, because the opening choice runs down to the period rule, which calls
  // today_.
  if (!today_) today_ = &QDate::currentDate;
  // Opening: "매출현황", "직원별", "매출", "일간", both dates today.
  choose_report_kind(ReportKind::sales);
}

void SettleForm::choose_report_kind(ReportKind kind) {
  report_kind_ = kind;
  if (kind == ReportKind::sales) {
    list_items_ = {QStringLiteral("직원별"), QStringLiteral("상품별")};
    // The to-date and tilde flags are left out here because the period rule, which runs next, sets
    // them.
    shown_.period_kind = shown_.steps = shown_.from = true;
    shown_.sales_choice = true;
    shown_.bounds = false;
  } else {
    list_items_ = {QStringLiteral("매상액"), QStringLiteral("보너스")};
    shown_.bounds = true;
    shown_.sales_choice = false;
  }
  list_index_ = 0;
  list_choice_rule();
}

void SettleForm::choose_list(int index) {
  if (index < 0 || index >= list_items_.size()) return;
  list_index_ = index;
  list_choice_rule();
}

void SettleForm::choose_sales_choice(int index) {
  if (index < 0 || index >= sales_choice_items().size()) return;
  sales_index_ = index;
}

void SettleForm::choose_period_kind(PeriodKind kind) {
  period_kind_ = kind;
  period_kind_rule();
}

void SettleForm::list_choice_rule() {
  if (report_kind_ == ReportKind::customers) {
    const bool amounts = list_index_ == 0;
    shown_.period_kind = shown_.steps = shown_.from = amounts;
    if (!amounts) shown_.tilde = shown_.to = false;
  }
  // Changing the report kind or list item thus replaces a picked date with today's period. With
  // the bonus list the rule is skipped and the hidden dates keep their values.
  if (shown_.period_kind) period_kind_rule();
}

void SettleForm::period_kind_rule() {
  from_ = today_();
  const bool range = period_kind_ != PeriodKind::daily;
  shown_.tilde = shown_.to = range;
  const DateRange r = compute_period(period_kind_, from_);
  from_ = r.from;
  to_ = r.to;
}

void SettleForm::step(int direction) {
  if (direction == 0) return;
  // Starts from the current from-date, not from today. Monthly with 31 March 2024 picked, one step
  // back gives 29 February and then the period 1 to 29 February.
  const DateRange r = compute_period(period_kind_, step_date(period_kind_, from_, direction));
  from_ = r.from;
  to_ = r.to;
}

void SettleForm::pick_from(const QDate& date) {
  if (date.isValid()) from_ = date;
}

void SettleForm::pick_to(const QDate& date) {
  if (date.isValid()) to_ = date;
}

namespace {
double bound_value(double v) {
  // Negative, infinite and NaN values become 0, so infinity does not turn into the upper limit.
  // Otherwise 1234.9 becomes 1234 and 2000000000 becomes 999999999.
  if (!std::isfinite(v) || v < 0) return 0;
  return std::min(std::floor(v), kMaxBound);
}
}  // namespace

void SettleForm::set_upper(double value) { upper_ = bound_value(value); }
void SettleForm::set_lower(double value) { lower_ = bound_value(value); }

QString SettleForm::list_text() const {
  return list_index_ >= 0 && list_index_ < list_items_.size() ? list_items_[list_index_] : QString();
}

QString SettleForm::sales_text() const { return sales_choice_items().value(sales_index_); }

Statement SettleForm::statement() const {
  if (report_kind_ == ReportKind::sales) return sales_index_ == 0 ? Statement::sales : Statement::services;
  return list_index_ == 0 ? Statement::customer_amounts : Statement::customer_bonus;
}

settle::GroupBy SettleForm::group_by() const {
  return list_index_ == 0 ? settle::GroupBy::worker : settle::GroupBy::menu;
}

settle::Period SettleForm::period() const {
  // pick_from() leaves to_ alone, so in daily mode to_ can be stale. Opened on 10 May with 3 May
  // picked, the period is 3 May to 3 May.
  const QDate to = period_kind_ == PeriodKind::daily ? from_ : to_;
  return {date_text(from_), date_text(to)};
}

// The first value switches the bounds on, so amounts kept from a customer report do not count in a
// sales report.
settle::Bounds SettleForm::bounds() const { return {shown_.bounds, upper_, lower_}; }

QString SettleForm::heading_field() const {
  return settle::heading_text(report_kind_text(report_kind_), list_text(), sales_text());
}

QString SettleForm::period_field() const {
  return settle::period_text(shown_.from, date_text(from_), shown_.to, date_text(to_));
}

QString SettleForm::bounds_field() const { return settle::bounds_text(list_text(), bounds()); }

}  // namespace velmo::settle
