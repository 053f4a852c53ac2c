/*
 * Turns a category's repeating date pattern into the dates of one year and rewrites that year's
 * plan rows from them. A pattern is yyyy.mm.dd text in which blank parts mean repetition:
 * pattern_for() builds it from a base date, schedule_of() tells which kind it is, and plan_dates()
 * expands it by the same tests. Rows with a full date repeat according to their id instead.
 * rebuild_plan() runs every category line through plan_dates() and stores the results.
 */
#include "expenses/schedule.h"

#include "common/cp949.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "expenses/views.h"

namespace velmo::expense {

namespace {

// Sunday comes first, so a name's position plus one is its weekday number, 1 to 7.
const QString kWeekdays = QStringLiteral("일월화수목금토");

QString two(int n) { return QString::number(n).rightJustified(2, '0'); }

bool blank(std::string_view s) { return is_blank(s); }

std::string part(std::string_view ymd, size_t from, size_t n) {
  // Padding first keeps the offsets valid when the stored text is short or empty.
  std::string s = cp949::pad(ymd, kDateWidth);
  return s.substr(from, n);
}

void yearly(std::vector<QString>& out, int year, const std::string& month_day, bool february_fix) {
  // month_day: "MM.DD"
  QString md = QString::fromLatin1(month_day.c_str());
  if (february_fix && month_day.substr(0, 2) == "02") {
    const int day = int(val(month_day.substr(3, 2)));
    // 02.29 becomes 02.28 in 2023 and stays 02.29 in 2024.
    if (day > days_in_month(year, 2)) md = "02." + two(days_in_month(year, 2));
  }
  out.push_back(QString::number(year).rightJustified(4, '0') + "." + md);
}

void monthly(std::vector<QString>& out, int year, const std::string& day_text) {
  const int day = int(val(day_text));
  for (int m = 1; m <= 12; ++m) {
    QString d = QString::fromLatin1(day_text.c_str());
    // Day 31 gives 01.31, then 02.28 or 02.29, and 04.30. The fixed "30" is enough because the
    // months other than February have at least 30 days.
    if (day > days_in_month(year, m)) d = m == 2 ? two(days_in_month(year, 2)) : QStringLiteral("30");
    out.push_back(QString::number(year).rightJustified(4, '0') + "." + two(m) + "." + d);
  }
}

// The weekday must be 1 to 7, or the search for the first match would not end. For 2024 and 4
// (Wednesday) it starts at 2024.01.03 and steps by seven days to 2024.12.25.
void weekly(std::vector<QString>& out, int year, int weekday) {
  QDate d(year, 1, 1);
  while (weekday_number(d) != weekday) d = d.addDays(1);
  for (; d.year() == year; d = d.addDays(7)) out.push_back(date_text(d));
}

}  // namespace

QString weekday_name(int weekday) {
  if (weekday < 1 || weekday > 7) return {};
  return kWeekdays.mid(weekday - 1, 1);
}

int weekday_of_name(std::string_view bytes) {
  const QString name = velmo::alltrim(cp949::decode(bytes));
  const int at = name.size() == 1 ? int(kWeekdays.indexOf(name)) : -1;
  // An unknown or empty name counts as Sunday, which keeps the result in the range weekly() needs.
  return at < 0 ? 1 : at + 1;
}

// 2024.03.05 gives "03.05.화". The weekday takes two bytes in CP949, so the stored text is eight
// bytes long, with parts at offsets 0, 3 and 6, where pattern_for() cuts it.
QString base_date_text(const QDate& date) {
  return two(date.month()) + "." + two(date.day()) + "." + weekday_name(weekday_number(date));
}

Schedule schedule_of(std::string_view ymd, int id) {
  const std::string year = part(ymd, 0, 4), month = part(ymd, 5, 2), day = part(ymd, 8, 2);
  if (!blank(year)) {
    // The cast ties ids 1 to 3 to the enum values 2 to 4, so renumbering Schedule would change
    // what stored rows mean.
    if (id >= 1 && id <= 3) return Schedule(id + 1);
    return Schedule::yearly;
  }
  if (blank(day)) return Schedule::any;
  // The month is tested before the day's value, because a yearly pattern has a numeric day too.
  // What is left is a day that is not a number: a weekday name.
  if (!blank(month)) return Schedule::yearly;
  if (val(day) > 0) return Schedule::monthly;
  return Schedule::weekly;
}

// From "03.05.화" yearly gives "    .03.05", monthly "    .  .05" and weekly "    .  .화", ten bytes
// each.
std::string pattern_for(Schedule option, const QString& base_date_text) {
  const std::string t = cp949::pad(cp949::to_std(base_date_text), 8);
  switch (option) {
    case Schedule::any: return std::string(kDateWidth, ' ');
    case Schedule::yearly: return "    ." + t.substr(0, 5);
    case Schedule::monthly: return "    .  ." + t.substr(3, 2);
    case Schedule::weekly: return "    .  ." + t.substr(6, 2);
  }
  return std::string(kDateWidth, ' ');
}

std::vector<QString> plan_dates(std::string_view stored_ymd, int id, int year) {
  std::vector<QString> out;
  const std::string ymd = cp949::pad(stored_ymd, kDateWidth);
  const std::string y = ymd.substr(0, 4), month = ymd.substr(5, 2), day = ymd.substr(8, 2);
  if (blank(ymd)) return out;
  if (blank(y)) {
    if (blank(day)) return out;
    if (!blank(month)) {
      yearly(out, year, ymd.substr(5, 5), true);
    } else if (val(day) > 0) {
      monthly(out, year, day);
    } else {
      weekly(out, year, weekday_of_name(day));
    }
    return out;
  }
  switch (id) {
    case 1: yearly(out, year, ymd.substr(5, 5), true); break;
    case 2: monthly(out, year, day); break;
    case 3: {
      const int w = weekday_number(date_from_text(QString::fromLatin1(ymd.c_str())));
      // A weekday of 0 is turned into Sunday, since weekly() would otherwise search without end.
      weekly(out, year, w == 0 ? 1 : w);
      break;
    }
    default:
      // A dated row with any other id falls once in the year, on its own month and day: 2023.05.10
      // asked for 2024 gives 2024.05.10.
      if (!blank(month) && !blank(day))
        out.push_back(QString::number(year).rightJustified(4, '0') + QString::fromLatin1(ymd.substr(4).c_str()));
  }
  return out;
}

xbase::Status rebuild_plan(xbase::Cursor& categories, xbase::Cursor& plan, int year) {
  const std::string y = QString::number(year).rightJustified(4, '0').toStdString();
  xbase::Cursor slots_scan(plan.table_ptr());
  // Record numbers of the year's present rows, gathered before any writing so that rows added
  // below are not taken for old ones.
  std::vector<uint32_t> slot_rows;
  for (slots_scan.first(); !slots_scan.eof(); slots_scan.next())
    if (slots_scan.text("ymd").substr(0, 4) == y) slot_rows.push_back(slots_scan.recno());

  xbase::Cursor writer(plan.table_ptr());
  size_t used = 0;
  xbase::Cursor lines(categories.table_ptr());
  lines.set_order(categories.order());
  xbase::Status s;
  for (s = lines.first(); s.ok() && !lines.eof(); s = lines.next()) {
    const std::vector<QString> dates = plan_dates(lines.text("ymd"), int(lines.number("id")), year);
    for (const QString& d : dates) {
      const std::vector<xbase::FieldValue> row{
          xbase::FieldValue::of_text("ymd", stored(d, kDateWidth)),
          xbase::FieldValue::of_raw("exp1", cp949::pad(lines.text("exp1"), kNameWidth)),
          xbase::FieldValue::of_raw("exp2", cp949::pad(lines.text("exp2"), kNameWidth)),
          xbase::FieldValue::of_raw("exp3", cp949::pad(lines.text("exp3"), kNameWidth)),
          xbase::FieldValue::of_number("money", lines.number("money")),
          xbase::FieldValue::of_text("note", ""),
          xbase::FieldValue::of_raw("code", cp949::pad(lines.text("code1"), kCodeWidth))};
      // Old rows are overwritten before new ones are appended. With 40 old rows, 45 dates
      // overwrite 40 and append 5, while 38 dates leave 2 to be marked deleted. Reused rows lose
      // their note, as the new row carries an empty one.
      if (used < slot_rows.size()) {
        s = writer.go(slot_rows[used++]);
        if (s.ok()) s = writer.replace(row);
      } else {
        s = writer.append(row);
      }
      if (!s.ok()) return s;
    }
  }
  // The loop also ends when reading a line fails. Returning here keeps the step below from
  // deleting rows whose category lines were not reached.
  if (!s.ok()) return s;
  for (; used < slot_rows.size(); ++used) {
    s = writer.go(slot_rows[used]);
    if (s.ok()) s = writer.mark_deleted();
    if (!s.ok()) return s;
  }
  // The caller's cursor is moved only now, after the rebuild succeeded: unfiltered, in date order,
  // at or near the year's first row.
  plan.clear_filter();
  plan.set_order("exppmoney");
  plan.seek_nearest(y);
  return xbase::Status();
}

}  // namespace velmo::expense
