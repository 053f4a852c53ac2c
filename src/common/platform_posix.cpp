// POSIX side of platform.h: host name and the account of the effective user.
#include "platform.h"

#include <QSysInfo>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

namespace velmo::platform {

QString logon_text() {
  QString user;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) user = QString::fromLocal8Bit(pw->pw_name);
  if (user.isEmpty()) user = qEnvironmentVariable("USER");
  return QSysInfo::machineHostName() + u'#' + user;
}

}  // namespace velmo::platform
