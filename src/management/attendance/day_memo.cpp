/*
 * Each call seeks the shared daymemo cursor to the date, works on the row found there and leaves
 * the outcome in status_.
 */
#include "day_memo.h"

#include "common/cp949.h"

namespace velmo::attend {

QString DayMemo::read(const QString& date) {
  status_ = daymemo_.seek(date.toStdString());
  if (!status_.ok() || !daymemo_.found()) return {};
  auto m = daymemo_.read_memo("memo");
  status_ = m.status();
  return m.ok() ? cp949::decode(m.value()) : QString();
}

bool DayMemo::write(const QString& date, const QString& text) {
  status_ = daymemo_.seek(date.toStdString());
  if (!status_.ok()) return false;
  if (!daymemo_.found()) {
    if (text.isEmpty()) return true;
    // The new row becomes the cursor's current one, which set_memo() below writes to.
    status_ = daymemo_.append({xbase::FieldValue::of_text("date", date.toStdString())});
    if (!status_.ok()) return false;
  }
  status_ = daymemo_.set_memo("memo", cp949::to_std(text));
  return status_.ok();
}

}  // namespace velmo::attend
