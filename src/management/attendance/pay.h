// The work-time settlement's rules, without a window.
//
// A pay run (`dopay`) for one staff member adds up the member's closed,
// unpaid shifts (`worktime` rows with a blank time4) dated up to the until
// date U, writes one pay record to `preport` and stamps the shifts with the
// pay date P. The pay record holds the first unpaid shift's clock-in, the
// last paid shift's clock-out, the total hhhh:mm:ss, the wage used and the
// amount: total hours times the hourly wage, rounded to whole units (halves
// away from zero, worked out in whole seconds so that no fraction is lost).
// Open shifts are passed over and stay unpaid. Nothing happens when the
// member has no unpaid shift or the first one is dated after U.
//
// A pay record holds at most 9999:59:59 and 99,999,999 in money: a shift
// that would carry the total past either stays unpaid for a later run, so a
// pay record is never cut short and no shift is marked paid without being
// counted.
//
// Deleting a pay record writes a line to the deletion log, makes unpaid
// every shift of the member paid on the record's pay date and marks the
// record deleted.
//
// Adding a member appends a `worker` row keyed "W" + its record position
// (six digits), unless the last member in code1 order still has a blank name.
//
// Plain C++ over the table store; no widgets and no messages.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "xbase/table.h"

namespace velmo::attend {

// A running total of hours, minutes and seconds.
struct WorkTotal {
  long hours = 0;
  int minutes = 0;
  int seconds = 0;

  // Adds "hh:mm:ss": seconds first (60 make a minute), then minutes (60 make
  // an hour), then hours.
  void add(const QString& hhmmss);
  long long total_seconds() const { return hours * 3600LL + minutes * 60 + seconds; }
  // hhhh:mm:ss.
  QString text() const;
};

// total seconds worked times the hourly wage, rounded half away from zero.
long long pay_for(long long seconds, long long payrate);

class Pay {
 public:
  // `worker` on tag code1, `worktime` on tag worktime, `preport` on tag
  // preport; all must outlive the object. `program_dir` holds the deletion
  // log.
  Pay(xbase::Cursor& worker, xbase::Cursor& worktime, xbase::Cursor& preport, QString program_dir)
      : worker_(worker), worktime_(worktime), preport_(preport), dir_(std::move(program_dir)) {}

  // The pay run for the member current in `worker`, U and P as yyyy.mm.dd.
  // Returns the record number of the pay record written, 0 when none.
  uint32_t dopay(const QString& until, const QString& paydate);
  // The pay run for every member in code1 order; the member current before
  // is current again afterwards. Returns how many pay records were written.
  int pay_all(const QString& until, const QString& paydate);

  // Deletes the pay record current in `preport` (of the member current in
  // `worker`): the deletion log line stamped `now` by workstation `cuser`,
  // the member's shifts of that pay date unpaid again, the record marked
  // deleted. False when there is no current record or the store refused.
  bool delete_pay(const QString& cuser, const QString& now);

  // "등록": true when a member was appended (it is then current).
  bool add_member();

  const xbase::Status& last_status() const { return status_; }

 private:
  bool write_log(xbase::Cursor& log, const std::string& code1, const std::string& paid_on, const QString& cuser,
                 const QString& now);
  bool fail(xbase::Status s) {
    status_ = std::move(s);
    return !status_.ok();
  }

  xbase::Cursor& worker_;
  xbase::Cursor& worktime_;
  xbase::Cursor& preport_;
  QString dir_;
  xbase::Status status_;
};

}  // namespace velmo::attend
