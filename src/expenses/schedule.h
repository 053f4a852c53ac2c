// Schedules of the base data and the rebuild of a year's plan.
//
// A category line's `ymd` says when its expense falls due (positions 1-4
// year, 5 ".", 6-7 month, 8 ".", 9-10 day or a two-byte weekday name; blank
// where a part is absent):
//   ten blanks                      수시 (any time)   no plan rows
//   "    .MM.DD"                    년 (yearly)       Y.MM.DD
//   "    .  .DD", DD above 0        월 (monthly)      Y.01.DD ... Y.12.DD
//   "    .  ." + weekday name       주 (weekly)       every such weekday of Y
//   a full date yyyy.mm.dd          by `id`: 1 yearly, 2 monthly, 3 weekly on
//                                   that date's month/day, day or weekday;
//                                   anything else once on Y + ".mm.dd"
// Days that a month lacks: a yearly 02.29 becomes the last day of February;
// a monthly day beyond a month's end becomes February's last day or "30".
// Weekday names count from Sunday, as in "일월화수목금토"; a name that is not
// one counts as Sunday.
//
// Rebuilding year Y overwrites the plan rows of Y (in stored order) with the
// generated rows, appends when they run out and marks the rest deleted, so
// rebuilding twice gives the same plan and rows of other years are never
// touched.
#pragma once

#include <QDate>
#include <QString>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace velmo::expense {

enum class Schedule { any = 1, yearly = 2, monthly = 3, weekly = 4 };

// "일" ... "토" for 1 (Sunday) ... 7.
QString weekday_name(int weekday);
// 1 ... 7 for a weekday name as stored (two CP949 bytes); 1 when unknown.
int weekday_of_name(std::string_view bytes);

// The base-data window's date text: "MM.DD." + weekday name (8 bytes).
QString base_date_text(const QDate& date);

// The option a stored pattern shows (1 수시 ... 4 주).
Schedule schedule_of(std::string_view ymd, int id);
// The pattern that choosing `option` stores, cut from the date text.
std::string pattern_for(Schedule option, const QString& base_date_text);

// The plan dates (yyyy.mm.dd) of one category line for year `year`.
std::vector<QString> plan_dates(std::string_view ymd, int id, int year);

// Rebuilds the plan of `year` in `plan` from every line of `categories`
// (in the categories' order). Both cursors are the tables' own; `plan`
// ends unfiltered in the order of the tag `exppmoney` on the first row of
// the year.
xbase::Status rebuild_plan(xbase::Cursor& categories, xbase::Cursor& plan, int year);

}  // namespace velmo::expense
