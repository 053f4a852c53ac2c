// Windows side of platform.h: computer name and the logged-on user, through
// the wide-character API so Korean user names arrive whole.
#include "platform.h"

#include <windows.h>

namespace velmo::platform {

QString logon_text() {
  wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD machine_len = MAX_COMPUTERNAME_LENGTH + 1;
  QString m;
  if (::GetComputerNameW(machine, &machine_len)) m = QString::fromWCharArray(machine, int(machine_len));

  wchar_t user[257] = {};  // UNLEN + 1
  DWORD user_len = 257;
  QString u;
  // user_len counts the terminating NUL on success.
  if (::GetUserNameW(user, &user_len) && user_len > 0) u = QString::fromWCharArray(user, int(user_len - 1));
  return m + u'#' + u;
}

}  // namespace velmo::platform
