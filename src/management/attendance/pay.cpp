/*
 * Turns a member's unpaid shifts into one pay record and can undo that record. A shift counts as
 * unpaid while its time4 is blank; a run writes the pay date there, and the same date in the pay
 * record's time4 later leads a deletion back to the shifts. The runs act on whichever member is
 * current in the `worker` cursor, so pay_all moves that cursor and calls dopay for each member.
 * Store failures are kept in status_, which tells a refused write from a run with nothing to do.
 */
#include "pay.h"

#include <QStringList>
#include <vector>

#include "common/cp949.h"
#include "common/numbers.h"
#include "management/attendance/clock.h"
#include "management/attendance/staff_tables.h"

namespace velmo::attend {

namespace {

// 35,999,999 seconds, the longest total that text() shows with four hour digits.
constexpr long long most_seconds = 9999LL * 3600 + 59 * 60 + 59;
constexpr long long most_money = 99999999;

std::string trimmed(std::string_view s) { return std::string(velmo::alltrim(s)); }

}  // namespace

// Parts that are missing count as zero. Each carry is settled before the next larger unit is
// added: 1:30:45 plus 00:45:30 gives 75 seconds, so 15 and a carry, then 76 minutes, so 16 and a
// carry, in all 2:16:15.
void WorkTotal::add(const QString& hhmmss) {
  const QStringList parts = hhmmss.trimmed().split(QLatin1Char(':'));
  const auto part = [&](int i) { return i < parts.size() ? long(val(parts[i])) : 0L; };
  seconds += int(part(2));
  while (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  minutes += int(part(1));
  while (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  hours += part(0);
}

QString WorkTotal::text() const {
  return QStringLiteral("%1:%2:%3")
      .arg(hours, 4, 10, QLatin1Char('0'))
      .arg(minutes, 2, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'));
}

// Division comes last, so the only rounding is the final one. Adding 1800, half of 3600, rounds
// halves up, and working on the magnitude makes negative amounts mirror positive ones. 5400
// seconds at 9001 is 48,609,000, or 13502.5 units, and gives 13503.
long long pay_for(long long seconds, long long payrate) {
  const long long product = seconds * payrate;  // in units of 1/3600
  const long long magnitude = product < 0 ? -product : product;
  const long long rounded = (magnitude + 1800) / 3600;
  return product < 0 ? -rounded : rounded;
}

uint32_t Pay::dopay(const QString& until, const QString& paydate) {
  status_ = {};
  const std::string code1 = current_code1(worker_);
  if (code1.empty()) return 0;
  const double payrate = worker_.number("payrate");
  const std::string u = until.toStdString();

  // The member's unpaid shifts in time1 order: record numbers first, so
  // that stamping them does not move the walk.
  xbase::Cursor c(worktime_.table_ptr());
  if (fail(c.set_order("worktime"))) return 0;
  c.set_filter([code1](const xbase::RecordRef& r) {
    return velmo::alltrim(r.raw("code1")) == code1 && velmo::alltrim(r.raw("time4")).empty();
  });
  struct Shift {
    uint32_t recno;
    std::string time1, time2, time3;
  };
  std::vector<Shift> shifts;
  for (c.first(); !c.eof(); c.next())
    shifts.push_back({c.recno(), trimmed(c.text("time1")), trimmed(c.text("time2")), trimmed(c.text("time3"))});
  // The walk was in time1 order, so the front shift is the earliest. The first ten characters are
  // the date as yyyy.mm.dd, which compares correctly as text.
  if (shifts.empty() || shifts.front().time1.substr(0, 10) > u) return 0;

  const std::string p = paydate.toStdString();
  // The record is appended before any shift is stamped, so a refused append leaves every shift
  // unpaid. Its total, last clock-out and money are filled in after the walk.
  if (fail(preport_.append({xbase::FieldValue::of_text("code1", code1),
                            xbase::FieldValue::of_text("time1", shifts.front().time1),
                            xbase::FieldValue::of_text("time4", p), xbase::FieldValue::of_number("payrate", payrate)})))
    return 0;
  const uint32_t record = preport_.recno();

  WorkTotal total;
  std::string last_out;
  for (const Shift& s : shifts) {
    if (s.time1.substr(0, 10) > u) continue;
    if (s.time1.empty() || s.time2.empty()) continue;  // open: stays unpaid
    // The sum is tried on a copy. `total` takes it over only once the shift is stamped, so the
    // record counts exactly the shifts marked paid.
    WorkTotal next = total;
    next.add(QString::fromStdString(s.time3));
    // The walk goes on after a shift that does not fit, as a shorter one may: at 9999:00:00 a
    // shift of 1:30:00 is passed over, but a later one of 0:45:00 is still paid.
    if (next.total_seconds() > most_seconds || pay_for(next.total_seconds(), (long long)payrate) > most_money)
      continue;  // left for a later run rather than cut short
    if (fail(worktime_.go(s.recno))) break;
    if (fail(worktime_.set_text("time4", p))) break;
    total = next;
    last_out = s.time2;
  }
  // A failure in the walk still lets the record be completed for the shifts already stamped. It is
  // kept aside here because the calls below overwrite status_, and is put back if they succeed.
  const xbase::Status walked = status_;
  if (fail(preport_.go(record))) return 0;
  status_ = preport_.replace({xbase::FieldValue::of_text("time2", last_out),
                              xbase::FieldValue::of_text("time3", total.text().toStdString()),
                              xbase::FieldValue::of_number("money", double(pay_for(total.total_seconds(),
                                                                                 (long long)payrate)))});
  if (status_.ok()) status_ = walked;
  return record;
}

int Pay::pay_all(const QString& until, const QString& paydate) {
  if (current_code1(worker_).empty()) return 0;
  const uint32_t before = worker_.recno();
  // Record numbers are gathered through a separate cursor first, since dopay needs `worker_`
  // itself to stand on each member in turn.
  std::vector<uint32_t> members;
  {
    xbase::Cursor c(worker_.table_ptr());
    if (fail(c.set_order("code1"))) return 0;
    for (c.first(); !c.eof(); c.next()) members.push_back(c.recno());
  }
  int written = 0;
  // dopay clears status_ when it starts, so without this copy one member's failure would vanish
  // behind the next member's success.
  xbase::Status first_failure;
  for (uint32_t m : members) {
    if (fail(worker_.go(m))) break;
    if (dopay(until, paydate)) ++written;
    if (!status_.ok() && first_failure.ok()) first_failure = status_;
  }
  worker_.go(before);
  if (status_.ok()) status_ = first_failure;
  return written;
}

// Reads the pay record current in preport_, so it must run before that cursor moves. The log's own
// fields are reused: menu takes the total time, quantity the wage and price the money.
bool Pay::write_log(xbase::Cursor& l, const std::string& code1, const std::string& paid_on, const QString& cuser,
                    const QString& now) {
  // Numbering continues from the last row of the log and starts at 1 when there is none. The
  // number is padded with blanks to seven places.
  long last_no = 0;
  if (l.last().ok() && !l.eof() && l.recno() != 0) last_no = long(val(l.text("no")));
  const QString no = QStringLiteral("%1").arg(last_no + 1, 7);
  std::vector<xbase::FieldValue> line = {
      xbase::FieldValue::of_text("no", no.toStdString()),
      xbase::FieldValue::of_text("time", now.toStdString()),
      xbase::FieldValue::of_text("docno", code1 + paid_on),
      xbase::FieldValue::of_text("part", cp949::to_std(QStringLiteral("급여"))),
      xbase::FieldValue::of_text("wkname", cp949::to_std(cuser)),
      xbase::FieldValue::of_text("menu", trimmed(preport_.text("time3"))),
      xbase::FieldValue::of_number("quantity", preport_.number("payrate")),
      xbase::FieldValue::of_number("price", preport_.number("money")),
  };
  if (fail(l.append(line))) return false;
  return true;
}

bool Pay::delete_pay(const QString& cuser, const QString& now) {
  status_ = {};
  if (preport_.eof() || preport_.bof() || preport_.recno() == 0 || preport_.deleted()) return false;
  const std::string code1 = trimmed(preport_.text("code1"));
  const std::string paid_on = trimmed(preport_.text("time4"));
  const uint32_t record = preport_.recno();

  {
    // Held outside the inner block so that the table can be closed after the log's cursor is gone.
    // Logging comes first: if it fails, neither the shifts nor the pay record have been touched.
    std::shared_ptr<xbase::Table> log_table;
    bool logged = false;
    {
      auto log = delete_log(dir_);
      if (fail(log.status())) return false;
      log_table = log.value().table_ptr();
      logged = write_log(log.value(), code1, paid_on, cuser, now);
    }
    log_table->close();  // the log is written seldom: not kept open
    if (!logged) return false;
  }

  // The member's shifts paid by this record. Two runs on one pay date stamp
  // their shifts alike; a run pays shifts from its `time1` (the first unpaid
  // shift when it started) up to its `time2` (the last clock-out it paid), so
  // each shift of the date goes to the first record of that date whose span
  // holds it. Only this record's shifts become unpaid: the other run's
  // record stays, and its hours must not be paid a second time.
  struct Span {
    uint32_t recno;
    std::string from, to;
  };
  std::vector<Span> runs;
  {
    xbase::Cursor c(preport_.table_ptr());
    c.set_filter([&](const xbase::RecordRef& r) {
      return velmo::alltrim(r.raw("code1")) == code1 && velmo::alltrim(r.raw("time4")) == paid_on;
    });
    for (c.first(); !c.eof(); c.next()) runs.push_back({c.recno(), trimmed(c.text("time1")), trimmed(c.text("time2"))});
  }
  const auto owner = [&](const std::string& time1, const std::string& time2) -> uint32_t {
    if (runs.size() <= 1) return record;  // the only run of that date
    for (const Span& run : runs)
      if (!run.to.empty() && time1 >= run.from && time2 <= run.to) return run.recno;
    return 0;  // no run's span holds it: left paid rather than paid twice
  };
  std::vector<uint32_t> shifts;
  {
    xbase::Cursor c(worktime_.table_ptr());
    c.set_filter([&](const xbase::RecordRef& r) {
      return velmo::alltrim(r.raw("code1")) == code1 && velmo::alltrim(r.raw("time4")) == paid_on;
    });
    for (c.first(); !c.eof(); c.next())
      if (owner(trimmed(c.text("time1")), trimmed(c.text("time2"))) == record) shifts.push_back(c.recno());
  }
  // The shifts were collected beforehand because blanking time4 takes a row out of the filter
  // above. The pay record is marked deleted last, so after a failure here it still stands, and a
  // repeated deletion finds the shifts that are still stamped.
  for (uint32_t s : shifts) {
    if (fail(worktime_.go(s))) return false;
    if (fail(worktime_.set_text("time4", ""))) return false;
  }
  if (fail(preport_.go(record))) return false;
  return !fail(preport_.mark_deleted());
}

bool Pay::add_member() {
  status_ = {};
  {
    xbase::Cursor c(worker_.table_ptr());
    if (fail(c.set_order("code1"))) return false;
    // Returning false with status_ still ok means that the last member has no name yet, not that
    // the store failed.
    if (c.last().ok() && !c.eof() && c.recno() != 0 && velmo::alltrim(c.text("name")).empty()) return false;
  }
  auto count = worker_.table().record_count();
  if (fail(count.status())) return false;
  // The code comes from the number of records, not from the highest code: with 12 records the new
  // member is W000013.
  const QString code1 = QStringLiteral("W%1").arg(qulonglong(count.value()) + 1, 6, 10, QLatin1Char('0'));
  return !fail(worker_.append({xbase::FieldValue::of_text("code1", code1.toStdString())}));
}

}  // namespace velmo::attend
