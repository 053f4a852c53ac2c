// How the customer windows report a table-store call that failed.
//
// The windows write every box and every button's change at once; a write
// the store refuses (a table held by another workstation past the wait, a
// full disk, a damaged file) must not pass as done. The application
// installs its error handler here (it counts the error and shows the error
// report); without one, a Korean message box names the place and the
// store's reason. Ok statuses are passed over.
#pragma once

#include <QWidget>
#include <functional>

#include "xbase/status.h"

namespace velmo {

using StoreFailureHandler = std::function<void(const xbase::Status& status, const char* method)>;

// The process's handler; an empty one brings the message box back.
void set_store_failure_handler(StoreFailureHandler handler);

// `method` names the window and its step ("member1.write").
void report_store_failure(const xbase::Status& status, const char* method, QWidget* parent = nullptr);

}  // namespace velmo
