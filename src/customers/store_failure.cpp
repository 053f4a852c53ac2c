#include "customers/store_failure.h"

#include "common/ui/message.h"

namespace velmo {

namespace {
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
  tell(QStringLiteral("자료를 저장하지 못했습니다. (%1)\n%2")
           .arg(QString::fromLatin1(method), QString::fromStdString(status.to_string())),
       brand::orvane, Icon::critical, 0, parent);
}

}  // namespace velmo
