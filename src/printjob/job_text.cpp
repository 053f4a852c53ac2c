/*
 * Turns a JobText into the bytes of the INI file and takes such values apart again. On the way out
 * join_fields() makes the line values, compose_job_text() encodes them and write_job_text() stores
 * them; on the way in read_value() fetches one key's value, which parse_title() or field() splits
 * at the semicolons.
 */
#include "job_text.h"

#include <QFile>

#include "common/cp949.h"
#include "settings/ini.h"

namespace velmo::printjob {

QString join_fields(const QStringList& fields) {
  QString out;
  for (QString f : fields) {
    f.replace(QLatin1Char(';'), QLatin1Char(' '));
    f.replace(QLatin1Char('\r'), QLatin1Char(' '));
    f.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += f;
    out += QLatin1Char(';');
  }
  return out;
}

QByteArray compose_job_text(const JobText& job) {
  QByteArray out;
  out += "[PrintData]\r\n";
  out += "Title=" + job.form + ';' + job.mode + ';' + velmo::cp949::encode(job.printer) + ";\r\n";
  for (const auto& [key, value] : job.lines) {
    QString v = value;
    // Semicolons stay, since they already separate the joined fields; only line breaks would end
    // the value early.
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += key + '=' + velmo::cp949::encode(v) + "\r\n";
  }
  return out;
}

bool write_job_text(const QString& path, const JobText& job) {
  // Written in place rather than through a temporary file: the print
  // program only reads it after the writer has started it, and a plain
  // overwrite keeps the file's name and rights on shared folders.
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = compose_job_text(job);
  // A buffered write can fail as late as the flush, so both must succeed.
  const bool ok = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (!ok) QFile::remove(path);
  return ok;
}

QByteArray field(const QByteArray& value, int k) {
  if (k < 1) return {};
  qsizetype start = 0;
  for (int i = 1; i < k; ++i) {
    const qsizetype semi = value.indexOf(';', start);
    if (semi < 0) return {};
    start = semi + 1;
  }
  const qsizetype end = value.indexOf(';', start);
  // For a;b;c field 2 is b, but field 3 is empty because no semicolon closes it.
  if (end < 0) return {};
  return value.mid(start, end - start);
}

QByteArray read_value(const QString& path, const QByteArray& key) {
  return velmo::ini::read(path, QByteArray(kSection), key, kValueCapacity);
}

Title parse_title(const QByteArray& value) {
  Title t;
  t.form = field(value, 1);
  t.mode = field(value, 2);
  t.printer = velmo::cp949::decode(field(value, 3)).trimmed();
  return t;
}

bool begins_with(const QByteArray& text, const char* prefix) {
  // startsWith() is true for an empty prefix, hence the test; a null pointer is caught too.
  if (!prefix || !*prefix) return false;
  return text.startsWith(prefix);
}

}  // namespace velmo::printjob
