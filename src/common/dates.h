// Dates and date-times as the tables hold them.
//
// Every stored date is a 10-character text yyyy.mm.dd and every date-time a
// 19-character text yyyy.mm.dd hh:mm:ss on the 24-hour clock; both compare as
// text, which is also their time order. Weekday numbers count from Sunday
// (1 = Sunday ... 7 = Saturday), as the settlement and attendance windows
// expect. Month arithmetic keeps the day where it can and otherwise lands on
// the last day of the month (31 January plus one month is 28 or 29 February).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace velmo {

// yyyy.mm.dd; an invalid date gives the blank date (10 blanks), as a blank
// date field holds it.
QString date_text(const QDate& date);
// yyyy.mm.dd hh:mm:ss; an invalid value gives 19 blanks.
QString datetime_text(const QDateTime& stamp);
QString today_text();
QString now_text();

// Reads yyyy.mm.dd (surrounding blanks allowed); an invalid date for any
// other text, the blank date included.
QDate date_from_text(const QString& text);
// Reads yyyy.mm.dd hh:mm:ss; invalid for any other text.
QDateTime datetime_from_text(const QString& text);

// 1 = Sunday, 2 = Monday ... 7 = Saturday; 0 for an invalid date.
int weekday_number(const QDate& date);

bool is_leap_year(int year);
// 28 to 31; 0 for a month outside 1 to 12.
int days_in_month(int year, int month);
QDate first_of_month(const QDate& date);
QDate last_of_month(const QDate& date);
// `months` later (earlier when negative), on the last day of the month when
// the day does not exist there.
QDate add_months(const QDate& date, int months);

}  // namespace velmo
