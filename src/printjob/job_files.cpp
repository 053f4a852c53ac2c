/*
 * Derives a job's file paths from the folder and workstation ID, and deletes its text file and
 * table.
 */
#include "job_files.h"

#include <QDir>
#include <QFile>

namespace velmo::printjob {

// With folder /salon and cuser 01 this gives /salon/pd01; the path methods append the extension.
QString JobPlace::base() const { return QDir(folder).filePath(QStringLiteral("pd") + cuser); }
QString JobPlace::table_path() const { return base() + QStringLiteral(".dbf"); }
QString JobPlace::index_path() const { return base() + QStringLiteral(".cdx"); }
QString JobPlace::text_path() const { return base() + QStringLiteral(".txt"); }

QString krinp_program_path(const QString& folder) {
#ifdef Q_OS_WIN
  return QDir(folder).filePath(QStringLiteral("krinp.exe"));
#else
  return QDir(folder).filePath(QStringLiteral("krinp"));
#endif
}

bool remove_job_files(const JobPlace& place) {
  bool ok = true;
  for (const QString& path : {place.text_path(), place.table_path()}) {
    // QFile::remove() fails on a missing file, so existence is tested first to keep absence from
    // counting as failure.
    if (QFile::exists(path) && !QFile::remove(path)) ok = false;
  }
  return ok;
}

}  // namespace velmo::printjob
