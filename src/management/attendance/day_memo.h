// Day memos: one remark per date in `daymemo` (field `date` yyyy.mm.dd, memo
// field `memo`), kept beside the attendance clock for notes of the day
// (who swapped a shift, who left early).
//
// Reading a date without a row gives an empty text and writes nothing;
// writing appends the date's row the first time and rewrites its memo after.
// Writing an empty text into a date without a row adds nothing.
#pragma once

#include <QString>

#include "xbase/table.h"

namespace velmo::attend {

class DayMemo {
 public:
  // `daymemo` on tag daymemo; must outlive the object.
  explicit DayMemo(xbase::Cursor& daymemo) : daymemo_(daymemo) {}

  QString read(const QString& date);
  bool write(const QString& date, const QString& text);
  const xbase::Status& last_status() const { return status_; }

 private:
  xbase::Cursor& daymemo_;
  xbase::Status status_;
};

}  // namespace velmo::attend
