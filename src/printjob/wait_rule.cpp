/*
 * Polls for the job table's disappearance, once up front and again after each wait that Esc did
 * not end.
 */
#include "wait_rule.h"

#include <QFileInfo>

namespace velmo::printjob {

WaitResult wait_for_free_table(const QString& table_path, WaitUi& ui, int max_waits) {
  const auto present = [&] { return QFileInfo::exists(table_path); };
  if (!present()) return WaitResult::free;

  ui.set_busy(true);
  WaitResult result = WaitResult::timed_out;
  for (int n = 0; n < max_waits; ++n) {
    // Esc is tested before the table, so it drops the job even if the table vanished during that
    // wait.
    if (ui.wait_for_key() == KeyWait::escape) {
      result = WaitResult::escaped;
      break;
    }
    if (!present()) {
      result = WaitResult::free;
      break;
    }
  }
  ui.set_busy(false);
  return result;
}

}  // namespace velmo::printjob
