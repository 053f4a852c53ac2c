/*
 * Hands a failed store status to one process-wide callback, or to a critical message box when none
 * is installed; only the box uses the parent window.
 */
#include "customers/store_failure.h"

#include "common/ui/message.h"
#include "shell/errors.h"

namespace velmo {

namespace {
// Built on first call, so installing works even during static initialisation.
StoreFailureHandler& handler() {
  static StoreFailureHandler h;
  return h;
}
}  // namespace

void set_store_failure_handler(StoreFailureHandler h) { handler() = std::move(h); }

void report_store_failure(const xbase::Status& status, const char* method, QWidget* parent) {
  if (status.ok()) return;
  if (handler()) {
    handler()(status, method);
    return;
  }
  tell(QStringLiteral("자료를 저장하지 못했습니다.\n%1 (%2)")
           .arg(QString::fromStdString(errors::user_message(status)), QString::fromLatin1(method)),
       brand::orvane, Icon::critical, 0, parent);
}

}  // namespace velmo
