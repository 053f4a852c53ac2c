// The settlement screen's state and rules, without widgets.
//
// SettleForm holds what the screen `lsettle` shows: the report kind, the
// list choice, the sales-or-service choice, the period kind, the two dates,
// the two bounds and which controls are shown. The window only mirrors it;
// every rule lives here so that tests drive it directly.
//
// Rules:
//   - "매출현황" fills the list choice with "직원별", "상품별", shows the
//     period kind, the step buttons, the from-date and the sales-or-service
//     list and hides both bounds; "고객현황" fills it with "매상액",
//     "보너스", shows the bounds and hides the sales-or-service list. Either
//     then selects the first item and runs the list-choice rule.
//   - List-choice rule: with "고객현황", "매상액" shows the period kind, the
//     step buttons and the from-date; "보너스" hides them together with the
//     "~" and the to-date. Then, while the period kind is shown, the
//     period-kind rule runs.
//   - Period-kind rule (also on choosing a period kind): the from-date
//     becomes today, the to-date and "~" are hidden for "일간" and shown
//     otherwise, and the period is computed (period.h).
//   - The step buttons move the from-date by one period and compute the
//     period again. A date picked in either box is taken as it is.
// The bounds keep their values across report kinds. In "일간" the statement
// covers the day of the from-date, whatever the hidden to-date box holds.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "management/lsettle/period.h"
#include "management/settle/builders.h"

namespace velmo::settle {

enum class ReportKind { sales, customers };  // "매출현황", "고객현황"

// The four statements and their builders.
enum class Statement {
  sales,              // dodbf111: "매출현황" with "매출"
  services,           // dodbf112: "매출현황" with "서비스"
  customer_amounts,   // dodbf211: "고객현황" with "매상액"
  customer_bonus,     // dodbf212: "고객현황" with "보너스"
};

struct Shown {
  bool sales_choice = true;  // the sales-or-service list
  bool period_kind = true;
  bool steps = true;
  bool from = true;
  bool tilde = false;  // the "~" label
  bool to = false;
  bool bounds = false;  // both bound boxes with their labels
  bool operator==(const Shown&) const = default;
};

// The bound boxes hold at most this (mask "999,999,999").
inline constexpr double kMaxBound = 999999999;

QString report_kind_text(ReportKind kind);
QString period_kind_text(PeriodKind kind);
inline const QStringList& sales_choice_items() {
  static const QStringList items{QStringLiteral("매출"), QStringLiteral("서비스")};
  return items;
}

class SettleForm {
 public:
  // `today` gives the date the rules call today (tests fix it).
  explicit SettleForm(std::function<QDate()> today = &QDate::currentDate);

  // User actions.
  void choose_report_kind(ReportKind kind);
  void choose_list(int index);          // ignored outside the items
  void choose_sales_choice(int index);  // 0 "매출", 1 "서비스"
  void choose_period_kind(PeriodKind kind);
  void step(int direction);             // < 0 previous, > 0 next
  void pick_from(const QDate& date);
  void pick_to(const QDate& date);
  void set_upper(double value);         // kept within 0 .. kMaxBound
  void set_lower(double value);

  ReportKind report_kind() const { return report_kind_; }
  const QStringList& list_items() const { return list_items_; }
  int list_index() const { return list_index_; }
  QString list_text() const;
  int sales_index() const { return sales_index_; }
  QString sales_text() const;
  PeriodKind period_kind() const { return period_kind_; }
  QDate from() const { return from_; }
  QDate to() const { return to_; }
  double upper() const { return upper_; }
  double lower() const { return lower_; }
  const Shown& shown() const { return shown_; }

  // What the print button builds.
  Statement statement() const;
  settle::GroupBy group_by() const;  // for the sales and service statements
  settle::Period period() const;     // yyyy.mm.dd texts
  settle::Bounds bounds() const;
  // The job kind of the text file: 1 "settle1", 2 "settle2".
  int title_kind() const { return report_kind_ == ReportKind::sales ? 1 : 2; }
  // The three fields of "Line1".
  QString heading_field() const;
  QString period_field() const;
  QString bounds_field() const;

 private:
  void list_choice_rule();
  void period_kind_rule();

  std::function<QDate()> today_;
  ReportKind report_kind_ = ReportKind::sales;
  QStringList list_items_;
  int list_index_ = 0;
  int sales_index_ = 0;
  PeriodKind period_kind_ = PeriodKind::daily;
  QDate from_;
  QDate to_;
  double upper_ = 0;
  double lower_ = 0;
  Shown shown_;
};

}  // namespace velmo::settle
