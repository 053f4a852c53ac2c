#include "printprogram/csv_export.h"

#include "printprogram/print_program.h"

namespace velmo::printprogram {

namespace {
QString cell(const QString& v) {
  if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')) &&
      !v.contains(QLatin1Char('\r')))
    return v;
  QString q = v;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString trailing_trimmed(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}
}  // namespace

QByteArray csv_bytes(const std::vector<QStringList>& rows) {
  QByteArray out("\xEF\xBB\xBF");
  for (const QStringList& row : rows) {
    QStringList cells;
    for (const QString& v : row) cells << cell(v);
    out += cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
  }
  return out;
}

QByteArray report_csv(const Report& report) {
  const JobRows& job = report.rows();
  std::vector<int> fields;
  QStringList header;
  for (const Column& c : report.layout().columns) {
    if (!holds(c.when, report.cells())) continue;
    const int i = job.field_index(c.field);
    if (i < 0) continue;
    fields.push_back(i);
    header << c.title;
  }
  std::vector<QStringList> rows{header};
  for (const JobRows::Row& r : job.rows) {
    QStringList line;
    for (int i : fields) {
      const JobRows::FieldInfo& f = job.fields[size_t(i)];
      line << (f.numeric() ? QString::number(r.number[size_t(i)], 'f', f.decimals) : trailing_trimmed(r.text[size_t(i)]));
    }
    rows.push_back(line);
  }
  return csv_bytes(rows);
}

bool write_csv(const Report& report, const QString& path, QString* error) {
  QString why;
  if (!write_checked(path, report_csv(report), &why)) {
    if (error) *error = QStringLiteral("CSV 파일을 쓸 수 없습니다: %1 (%2)").arg(path, why);
    return false;
  }
  return true;
}

}  // namespace velmo::printprogram
