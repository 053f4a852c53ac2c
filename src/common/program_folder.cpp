/*
 * Holds one folder for the whole process and resolves relative paths against it. The folder is
 * looked up each time a relative path is resolved, so it must be set before such paths are built;
 * results made earlier do not follow a change.
 */
#include "program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmo {
namespace {

QString& folder_holder() {
  static QString folder;
  return folder;
}

QString slashes(QString p) { return p.replace(u'\\', u'/'); }

}  // namespace

bool set_program_folder(const QString& folder) {
  const QString abs = QDir::cleanPath(QFileInfo(slashes(folder)).absoluteFilePath());
  // Entered first, stored second: on failure the previous folder stays in force.
  if (!QDir::setCurrent(abs)) return false;
  folder_holder() = abs;
  return true;
}

bool enter_program_folder() { return set_program_folder(QCoreApplication::applicationDirPath()); }

QString program_folder() {
  const QString& f = folder_holder();
  return f.isEmpty() ? QDir::cleanPath(QDir::currentPath()) : f;
}

QString path(const QString& system_path) {
  const QString p = slashes(system_path);
  if (QDir::isAbsolutePath(p)) return QDir::cleanPath(p);
  return QDir::cleanPath(program_folder() + u'/' + p);
}

QString program_path(std::initializer_list<QString> parts) {
  QString joined;
  for (const QString& part : parts) {
    if (part.isEmpty()) continue;
    // Both separators are tested because backslashes are converted only later, in path().
    if (!joined.isEmpty() && !joined.endsWith(u'/') && !joined.endsWith(u'\\')) joined += u'/';
    joined += part;
  }
  return path(joined);
}

std::string store_path(const QString& p) { return p.toStdString(); }

}  // namespace velmo
