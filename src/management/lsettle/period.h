// The period of a settlement statement.
//
// The period kind decides how a from-date becomes a period:
//   daily    the one day;
//   weekly   back to the Sunday of its week (weekdays count 1 = Sunday to
//            7 = Saturday, so the date goes back by its number less one),
//            through the Saturday six days later;
//   monthly  the 1st of its month through the last day of that month
//            (29 February in a leap year);
//   yearly   1 January through 31 December of its year.
// The step buttons move the from-date by one period (a day, seven days, a
// month, a year) before the period is computed again; a month step from a
// day the next month lacks lands on that month's last day, which the period
// then moves to the 1st anyway.
#pragma once

#include <QDate>

namespace velmo::settle {

enum class PeriodKind { daily, weekly, monthly, yearly };

struct DateRange {
  QDate from;
  QDate to;
  bool operator==(const DateRange&) const = default;
};

// The period that holds `from` for the kind.
DateRange compute_period(PeriodKind kind, const QDate& from);

// The from-date one period earlier (direction < 0) or later (direction > 0).
QDate step_date(PeriodKind kind, const QDate& from, int direction);

}  // namespace velmo::settle
