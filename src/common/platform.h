// The operating system, as far as the common helpers need it.
//
// One small seam with a POSIX side (platform_posix.cpp) and a Windows side
// (platform_windows.cpp); the build takes the one that fits. Nothing here
// applies a rule of the system: callers do that (see workstation.h).
#pragma once

#include <QString>

namespace velmo::platform {

// The logged-on user as one text, machine name and user name joined by "#"
// ("FRONT-PC#홍길동"). Either part may be empty when the system cannot say.
QString logon_text();

}  // namespace velmo::platform
