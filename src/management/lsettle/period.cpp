/*
 * Date arithmetic without state: one function widens a date to its period, the other shifts a date
 * by one period.
 */
#include "period.h"

#include "common/dates.h"

namespace velmo::settle {

DateRange compute_period(PeriodKind kind, const QDate& from) {
  if (!from.isValid()) return {from, from};
  switch (kind) {
    case PeriodKind::daily:
      return {from, from};
    case PeriodKind::weekly: {
      // Wednesday 12 June 2024 is weekday 4, so it goes back 3 days to Sunday the 9th and the
      // range ends on Saturday the 15th.
      const QDate sunday = from.addDays(-(weekday_number(from) - 1));
      return {sunday, sunday.addDays(6)};
    }
    case PeriodKind::monthly:
      return {first_of_month(from), last_of_month(from)};
    case PeriodKind::yearly:
      return {QDate(from.year(), 1, 1), QDate(from.year(), 12, 31)};
  }
  return {from, from};
}

QDate step_date(PeriodKind kind, const QDate& from, int direction) {
  // Zero counts as later here; SettleForm::step() returns before passing it on.
  const int d = direction < 0 ? -1 : 1;
  switch (kind) {
    case PeriodKind::daily: return from.addDays(d);
    case PeriodKind::weekly: return from.addDays(7 * d);
    case PeriodKind::monthly: return add_months(from, d);
    case PeriodKind::yearly: return add_months(from, 12 * d);
  }
  return from;
}

}  // namespace velmo::settle
