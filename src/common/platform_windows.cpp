// Windows side of platform.h: computer name and the logged-on user
// (logon_windows.cpp holds the calls).
#include "platform.h"

#include "common/logon_windows.h"

namespace velmo::platform {

QString logon_text() {
  const std::wstring m = windows::computer_name();
  const std::wstring u = windows::user_name();
  return QString::fromStdWString(m) + u'#' + QString::fromStdWString(u);
}

}  // namespace velmo::platform
