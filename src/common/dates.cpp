/*
 * Converts dates and date-times to text and back, and does arithmetic on months. The writers turn
 * an invalid value into blanks, and the readers turn blanks into an invalid value again, so an
 * empty date survives the round trip. Reading checks length and separators first, then the digits,
 * and leaves it to QDate and QTime to refuse values that do not exist.
 */
#include "dates.h"

#include <algorithm>

namespace velmo {

QString date_text(const QDate& d) {
  if (!d.isValid()) return QString(10, u' ');
  return QString::asprintf("%04d.%02d.%02d", d.year(), d.month(), d.day());
}

QString datetime_text(const QDateTime& t) {
  if (!t.isValid()) return QString(19, u' ');
  const QTime tm = t.time();
  return date_text(t.date()) + QString::asprintf(" %02d:%02d:%02d", tm.hour(), tm.minute(), tm.second());
}

QString today_text() { return date_text(QDate::currentDate()); }
QString now_text() { return datetime_text(QDateTime::currentDateTime()); }

namespace {

// Digits at [from, from + n) of t, or -1 when any is not a digit.
int digits(const QString& t, int from, int n) {
  int v = 0;
  for (int i = from; i < from + n; ++i) {
    // Not bounds-checked here: both readers test the size of t before they ask for digits.
    const QChar c = t[i];
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

}  // namespace

QDate date_from_text(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() != 10 || t[4] != u'.' || t[7] != u'.') return {};
  const int y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
  if (y < 0 || m < 0 || d < 0) return {};
  return QDate(y, m, d);  // invalid when the day does not exist
}

QDateTime datetime_from_text(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() != 19 || t[10] != u' ' || t[13] != u':' || t[16] != u':') return {};
  const QDate d = date_from_text(t.left(10));
  const int h = digits(t, 11, 2), mi = digits(t, 14, 2), s = digits(t, 17, 2);
  if (!d.isValid() || h < 0 || mi < 0 || s < 0) return {};
  const QTime tm(h, mi, s);
  if (!tm.isValid()) return {};
  return QDateTime(d, tm);
}

int weekday_number(const QDate& d) {
  if (!d.isValid()) return 0;
  // Sunday is 7 in Qt, and 7 % 7 + 1 is 1; Saturday, 6, becomes 7.
  return d.dayOfWeek() % 7 + 1;  // Qt: 1 = Monday ... 7 = Sunday
}

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && is_leap_year(y) ? 29 : days[m - 1];
}

QDate first_of_month(const QDate& d) { return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate(); }

QDate last_of_month(const QDate& d) {
  return d.isValid() ? QDate(d.year(), d.month(), days_in_month(d.year(), d.month())) : QDate();
}

QDate add_months(const QDate& d, int months) {
  if (!d.isValid()) return {};
  // Months counted through from year 0, so the carry into the year needs no loop: 2024.11.30 plus
  // 3 gives 24301, that is year 2025, month 2, and the day drops to 28.
  const int index = d.year() * 12 + (d.month() - 1) + months;
  // Division truncates towards zero, so a negative index needs the 11 taken off to round down and
  // keep m within 1 to 12.
  const int y = index >= 0 ? index / 12 : (index - 11) / 12;
  const int m = index - y * 12 + 1;
  return QDate(y, m, std::min(d.day(), days_in_month(y, m)));
}

}  // namespace velmo
