// The Windows calls behind platform_windows.cpp, without Qt: the computer
// name and the logged-on user as UTF-16, through the wide-character API so
// Korean user names arrive whole. Either part is empty when Windows cannot
// say.
#pragma once

#include <string>

namespace velmo::platform::windows {

std::wstring computer_name();
std::wstring user_name();

}  // namespace velmo::platform::windows
