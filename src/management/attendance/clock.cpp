/*
 * Clocks staff in and out on a work-time table and finds members. A clock call takes a member's
 * code, looks up that member's latest record and decides from it whether a shift is open; clocking
 * in appends a record, clocking out completes the open one. Stamps are texts yyyy.MM.dd HH:mm:ss,
 * and when a call returns store_failed, status_ holds the cause.
 */
#include "clock.h"

#include <QDateTime>
#include <QTimeZone>

#include "common/cp949.h"

namespace velmo::attend {

namespace {

// 99:59:59, that is 359999 seconds: the longest span whose hours fit two digits.
constexpr qint64 most_seconds = 99 * 3600 + 59 * 60 + 59;

std::optional<QDateTime> stamp(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() != 19) return std::nullopt;
  // Read as wall-clock time without a zone, so a span is the plain
  // difference of the two clock readings.
  QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy.MM.dd HH:mm:ss"));
  if (!d.isValid()) return std::nullopt;
  d.setTimeZone(QTimeZone::utc());
  return d;
}

std::string trimmed(std::string_view s) { return std::string(velmo::alltrim(s)); }

}  // namespace

std::optional<QString> worked_time(const QString& time1, const QString& time2) {
  const auto a = stamp(time1);
  const auto b = stamp(time2);
  if (!a || !b) return std::nullopt;
  if (time1.trimmed() > time2.trimmed()) return std::nullopt;
  // From 22:00:00 to 07:30:05 the next day is 34205 seconds and gives 09:30:05.
  const qint64 s = a->secsTo(*b);
  if (s < 0 || s > most_seconds) return std::nullopt;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::string current_code1(const xbase::Cursor& worker) {
  if (worker.eof() || worker.bof() || worker.recno() == 0) return {};
  return trimmed(worker.text("code1"));
}

// Works on a cursor of its own, so worktime_ keeps its place; 0 means no record, an empty code or
// a failed lookup.
uint32_t Clock::latest_record(const std::string& code1) const {
  if (code1.empty()) return 0;
  xbase::Cursor c(worktime_.table_ptr());
  if (!c.set_order("worktime").ok()) return 0;
  c.set_filter([code1](const xbase::RecordRef& r) { return velmo::alltrim(r.raw("code1")) == code1; });
  if (!c.last().ok() || c.eof()) return 0;
  return c.recno();
}

Outcome Clock::clock(const std::string& code1, Action action, const QString& now) {
  if (code1.empty()) return Outcome::no_member;
  const uint32_t latest = latest_record(code1);
  bool open = false;
  if (latest) {
    // The replace below writes to the record worktime_ stands on, so this move also picks the row
    // a clock-out completes.
    status_ = worktime_.go(latest);
    if (!status_.ok()) return Outcome::store_failed;
    open = !velmo::alltrim(worktime_.text("time1")).empty() && velmo::alltrim(worktime_.text("time2")).empty();
  }
  if (action == Action::clock_in) {
    if (open) return Outcome::already_open;
    status_ = worktime_.append({xbase::FieldValue::of_text("code1", code1),
                                xbase::FieldValue::of_text("time1", now.toStdString())});
    return status_.ok() ? Outcome::clocked_in : Outcome::store_failed;
  }
  if (!open) return Outcome::nothing_open;
  const QString time1 = QString::fromLatin1(trimmed(worktime_.text("time1")));
  if (time1 > now) return Outcome::stamp_later;
  // worked_time returns nothing for a reversed span as well as for one over the limit, so the
  // reversed one is caught above.
  const std::optional<QString> worked = worked_time(time1, now);
  if (!worked) return Outcome::too_long;
  status_ = worktime_.replace({xbase::FieldValue::of_text("time2", now.toStdString()),
                               xbase::FieldValue::of_text("time3", worked->toStdString())});
  return status_.ok() ? Outcome::clocked_out : Outcome::store_failed;
}

Outcome Clock::clock_current(Action action, const QString& now) {
  return clock(current_code1(worker_), action, now);
}

bool Clock::find_member(const QString& text) {
  const std::string needle = cp949::to_std(text.trimmed());
  if (needle.empty() || worker_.eof() || worker_.recno() == 0) return false;
  // The whole table is searched by code2 before any name is tried, so a code2 hit far down beats a
  // name hit near the top. worker_ moves only on a hit.
  for (const char* field : {"code2", "name"}) {
    xbase::Cursor c(worker_.table_ptr());
    if (!c.set_order("code1").ok()) return false;
    for (c.first(); !c.eof(); c.next()) {
      if (c.text(field).find(needle) != std::string::npos) {
        status_ = worker_.go(c.recno());
        return status_.ok();
      }
    }
  }
  return false;
}

}  // namespace velmo::attend
