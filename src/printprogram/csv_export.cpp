/*
 * Builds a CSV from a report in two passes, first choosing the columns and then reading each row
 * by the chosen field indexes, and writes the bytes to a file through the shared checked writer.
 */
#include "printprogram/csv_export.h"

#include "common/file_write.h"

namespace velmo::printprogram {

namespace {
QString trailing_trimmed(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}
}  // namespace

QByteArray report_csv(const Report& report) {
  const JobRows& job = report.rows();
  std::vector<int> fields;
  QStringList header;
  for (const Column& c : report.layout().columns) {
    if (!holds(c.when, report.cells())) continue;
    const int i = job.field_index(c.field);
    // A column whose field the job table lacks drops out of header and rows together, so both stay
    // the same length.
    if (i < 0) continue;
    fields.push_back(i);
    header << c.title;
  }
  std::vector<QStringList> rows{header};
  for (const JobRows::Row& r : job.rows) {
    QStringList line;
    for (int i : fields) {
      const JobRows::FieldInfo& f = job.fields[size_t(i)];
      // The value 1234.5 in a field with two decimals gives 1234.50.
      line << (f.numeric() ? QString::number(r.number[size_t(i)], 'f', f.decimals) : trailing_trimmed(r.text[size_t(i)]));
    }
    rows.push_back(line);
  }
  return velmo::csv_bytes(rows);
}

bool write_csv(const Report& report, const QString& path, QString* error) {
  QString why;
  if (!velmo::write_file_checked(path, report_csv(report), &why)) {
    if (error) *error = QStringLiteral("CSV 파일을 쓸 수 없습니다: %1 (%2)").arg(path, why);
    return false;
  }
  return true;
}

}  // namespace velmo::printprogram
