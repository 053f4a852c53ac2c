// A scratch program folder for the database check tests: the laid-out
// program folder's shipped files (install/, image/, basedata/hancode, help/)
// copied into a temporary folder, without any data of earlier runs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QString>
#include <string>
#include <vector>

#include "common/cp949.h"
#include "xbase/table.h"

namespace velmo::testing {

// VELMO_PROGRAM_DIR when the test runner sets it, else the folder this
// build lays out (the runner does not always pass the environment on).
inline QString program_dir_of_build() {
  const QString env = QString::fromLocal8Bit(qgetenv("VELMO_PROGRAM_DIR"));
  return env.isEmpty() ? QStringLiteral(VELMO_BUILD_PROGRAM_DIR) : env;
}

inline void copy_tree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString rel = QDir(from).relativeFilePath(file);
    const QString target = QDir(to).filePath(rel);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    QFile::copy(file, target);
    QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
  }
}

// The shipped files only: what an installation puts into a fresh folder.
inline void lay_out_fresh_folder(const QString& target) {
  const QDir build(program_dir_of_build());
  for (const char* sub : {"install", "image", "help"})
    if (build.exists(sub)) copy_tree(build.filePath(sub), QDir(target).filePath(sub));
  QDir().mkpath(QDir(target).filePath("basedata"));
  for (const char* f : {"hancode.dbf", "hancode.cdx"})
    if (build.exists(QString("basedata/") + f))
      QFile::copy(build.filePath(QString("basedata/") + f), QDir(target).filePath(QString("basedata/") + f));
}

inline std::string s(const QString& q) { return q.toStdString(); }
inline std::string k(const char* utf8) { return cp949::to_std(QString::fromUtf8(utf8)); }

// Rows of a table: every live row's value of `field`, in stored order.
inline std::vector<std::string> column(const std::string& dbf, const char* field, bool trim = true) {
  std::vector<std::string> out;
  auto t = xbase::open_table(dbf);
  if (!t.ok()) return out;
  xbase::Cursor c(t.value());
  for (c.first(); !c.eof(); c.next()) {
    std::string v = c.text(field);
    if (trim)
      while (!v.empty() && v.back() == ' ') v.pop_back();
    out.push_back(v);
  }
  t.value()->close();
  return out;
}

inline uint32_t physical_rows(const std::string& dbf) {
  auto t = xbase::open_table(dbf);
  if (!t.ok()) return 0xFFFFFFFF;
  auto n = t.value()->record_count();
  t.value()->close();
  return n.ok() ? n.value() : 0xFFFFFFFF;
}

inline std::vector<std::string> tag_names(const std::string& dbf) {
  std::vector<std::string> out;
  auto t = xbase::open_table(dbf);
  if (!t.ok()) return out;
  for (const auto& tag : t.value()->tags()) out.push_back(tag.name);
  t.value()->close();
  return out;
}

}  // namespace velmo::testing
