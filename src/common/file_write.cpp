/*
 * Builds CSV bytes in memory and writes finished bytes to a path, either through a temporary file
 * that replaces the target or directly into a target that is not a regular file. The two functions
 * are independent; the writer takes any bytes.
 */
#include "common/file_write.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmo {

namespace {
// Quotes a cell only when it has to: a"b becomes "a""b", while plain text passes unchanged.
QString cell(const QString& v) {
  if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
      !v.contains(QLatin1Char('\r')))
    return v;
  QString q = v;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

QByteArray csv_bytes(const std::vector<QStringList>& rows) {
  QByteArray out("\xEF\xBB\xBF");
  for (const QStringList& row : rows) {
    QStringList cells;
    for (const QString& v : row) cells << cell(v);
    // The last row gets its line end too; with no rows the result is the byte-order mark alone.
    out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
  }
  return out;
}

bool write_file_checked(const QString& path, const QByteArray& bytes, QString* error) {
  const auto failed = [&](const QFileDevice& f) {
    if (error) *error = f.errorString().isEmpty() ? QStringLiteral("디스크가 가득 찼거나 쓸 수 없습니다") : f.errorString();
    return false;
  };
  const QFileInfo target(path);
  if (target.exists() && !target.isFile()) {
    // A device or the like: written in place, never replaced.
    QFile file(path);
    // A short write counts as failure, and flush() brings out errors still hidden by buffering.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) return failed(file);
    return true;
  }
  // Beside the target and renamed over it only when complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
      file.error() != QFileDevice::NoError) {
    file.cancelWriting();
    return failed(file);
  }
  if (!file.commit()) return failed(file);
  return true;
}


}  // namespace velmo
