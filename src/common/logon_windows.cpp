#include "common/logon_windows.h"

#include <windows.h>

namespace velmo::platform::windows {

std::wstring computer_name() {
  wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD len = MAX_COMPUTERNAME_LENGTH + 1;
  // len counts the characters without the terminating NUL on success.
  return ::GetComputerNameW(machine, &len) ? std::wstring(machine, len) : std::wstring();
}

std::wstring user_name() {
  wchar_t user[257] = {};  // UNLEN + 1
  DWORD len = 257;
  // len counts the terminating NUL on success.
  return ::GetUserNameW(user, &len) && len > 0 ? std::wstring(user, len - 1) : std::wstring();
}

}  // namespace velmo::platform::windows
