#include "shell/dispatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmo {

namespace {

QString in(const QString& dir, const QString& name) { return QDir(dir).filePath(name); }

bool same_second(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  if (!fa.exists() || !fb.exists()) return false;
  return fa.lastModified().toSecsSinceEpoch() == fb.lastModified().toSecsSinceEpoch();
}

}  // namespace

bool copy_keeping_time(const QString& from, const QString& to) {
  const QFileInfo src(from);
  if (!src.exists() || !src.isFile()) return false;
  // Copied aside first: `to` is replaced only by a whole copy, so a copy
  // that fails (a full disk, a source that cannot be read) leaves it as it
  // was.
  const QString aside = to + QStringLiteral(".new");
  QFile::remove(aside);
  if (!QFile::copy(from, aside)) {
    QFile::remove(aside);
    return false;
  }
  {
    QFile dst(aside);
    // QFile::copy leaves the copy read-only when the source was; the data must stay writable.
    dst.setPermissions(dst.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    if (dst.size() != src.size()) {
      dst.remove();
      return false;
    }
    if (dst.open(QIODevice::ReadWrite)) {
      dst.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
      dst.close();
    }
  }
  // The swap: the old file steps aside, the copy takes its name, and the old
  // file goes only then (back in place if the copy could not take its name).
  const QString old = to + QStringLiteral(".old");
  QFile::remove(old);
  const bool had = QFile::exists(to);
  if (had && (!QFileInfo(to).isFile() || !QFile::rename(to, old))) {
    QFile::remove(aside);
    return false;
  }
  if (!QFile::rename(aside, to)) {
    if (had) QFile::rename(old, to);
    QFile::remove(aside);
    return false;
  }
  QFile::remove(old);
  return true;
}

StartCase start_case(const QString& dir) {
  if (QFile::exists(in(dir, "configb.dbf"))) return StartCase::restore;
  if (!QFile::exists(in(dir, "config.dbf")) || QFile::exists(in(dir, "configa.dbf")))
    return StartCase::check;
  return StartCase::normal;
}

StartCase dispatch(const QString& dir, StartActions& actions, int max_wait_seconds) {
  const StartCase which = start_case(dir);
  switch (which) {
    case StartCase::restore: {
      const QString source = in(dir, "tbackup/config.dbf");
      const QString target = in(dir, "config.dbf");
      if (QFile::exists(source)) {
        actions.close_config();
        copy_keeping_time(source, target);
        int waited = 0;
        while (!same_second(source, target)) {
          if (waited >= max_wait_seconds) {
            actions.restore_not_confirmed();
            break;
          }
          actions.wait_second();
          ++waited;
          // A copy refused because the file was still held is tried again.
          if (!same_second(source, target)) copy_keeping_time(source, target);
        }
      }
      actions.run_check(1);
      QFile::remove(in(dir, "configb.dbf"));
      break;
    }
    case StartCase::check:
      actions.run_check(2);
      QFile::remove(in(dir, "configa.dbf"));
      break;
    case StartCase::normal:
      actions.normal_start();
      break;
  }
  return which;
}

}  // namespace velmo
