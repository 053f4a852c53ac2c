// The attendance clock's rules, without a window.
//
// A clock record (`worktime`) is open while its clock-in `time1` is set and
// its clock-out `time2` is blank, closed once both are set; `time3` holds the
// time worked as hh:mm:ss (at most 99:59:59) and `time4` the pay date once a
// pay run took it. The latest record of a staff member is the last of the
// member's records in time1 order; only that one is ever closed.
//
// Clock in ("출근") appends an open record unless the latest one is still
// open. Clock out ("퇴근") closes the latest record when it is open, the
// present stamp is not earlier than its clock-in and the time worked is at
// most 99:59:59; otherwise nothing changes. No message is ever shown: a
// refused action just leaves the records as they were (the Outcome says why,
// for the tests and the window).
//
// Stamps are texts "yyyy.mm.dd hh:mm:ss" compared as text; the time worked is
// the wall-clock difference between the two stamps.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "xbase/table.h"

namespace velmo::attend {

enum class Action { clock_in, clock_out };

// The time worked from `time1` to `time2` as hh:mm:ss; none when a stamp is
// not a date-time, `time2` is earlier (as text) or the span is over 99:59:59.
std::optional<QString> worked_time(const QString& time1, const QString& time2);

enum class Outcome {
  clocked_in,
  clocked_out,
  already_open,     // clock in while a shift is open
  nothing_open,     // clock out without an open shift
  stamp_later,      // clock out before the clock-in stamp (the clock was set back)
  too_long,         // clock out after more than 99:59:59
  no_member,        // no staff member is current
  store_failed,     // the table refused the change
};

class Clock {
 public:
  // `worker` on tag code1 and `worktime` on tag worktime; both must outlive
  // the clock. The shared cursors' current rows are what the window shows.
  Clock(xbase::Cursor& worker, xbase::Cursor& worktime) : worker_(worker), worktime_(worktime) {}

  // The record number of the member's latest clock record, 0 when none.
  uint32_t latest_record(const std::string& code1) const;

  // The clock action for the member `code1` at the stamp `now`. The worktime
  // cursor is left on the member's latest record.
  Outcome clock(const std::string& code1, Action action, const QString& now);

  // The same for the member current in `worker`.
  Outcome clock_current(Action action, const QString& now);

  // The staff search of the code box: the first member in code1 order whose
  // code2 contains `text`, else the first whose name contains it (exact
  // case, CP949 bytes). On a find the worker cursor stands on the member and
  // true is returned; otherwise it stays where it was.
  bool find_member(const QString& text);

  // The last status of the store (for the error report).
  const xbase::Status& last_status() const { return status_; }

 private:
  xbase::Cursor& worker_;
  xbase::Cursor& worktime_;
  xbase::Status status_;
};

// The member key of the worker cursor's current row ("" when none).
std::string current_code1(const xbase::Cursor& worker);

}  // namespace velmo::attend
