/*
 * Copies a job table into memory: the field list first, then one Row per record, walking the
 * cursor from first to eof. Both vectors of a row get an entry for every field, so one field index
 * serves fields, text and number alike.
 */
#include "job_rows.h"

#include "common/cp949.h"
#include "xbase/table.h"

namespace velmo::printprogram {

int JobRows::field_index(const QString& name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

xbase::Status read_job_rows(xbase::Cursor& cursor, JobRows& out) {
  out = JobRows{};
  for (const xbase::Field& f : cursor.table().fields())
    out.fields.push_back({QString::fromLatin1(f.name.c_str()).toLower(), f.type, f.decimals});

  if (xbase::Status s = cursor.first(); !s.ok()) return s;
  while (!cursor.eof()) {
    JobRows::Row row;
    for (const auto& f : out.fields) {
      const std::string name = f.name.toStdString();
      if (f.numeric()) {
        const double v = cursor.number(name);
        row.number.push_back(v);
        row.text.push_back(QString::number(v, 'f', f.decimals));
      } else {
        // Trimming is done on the bytes before decoding; CP949 trail bytes lie above the blank, so
        // no two-byte character is cut.
        std::string bytes = f.type == 'M' ? cursor.memo(name) : cursor.text(name);
        while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
        row.text.push_back(velmo::cp949::decode(bytes));
        row.number.push_back(0);
      }
    }
    out.rows.push_back(std::move(row));
    if (xbase::Status s = cursor.next(); !s.ok()) return s;
  }
  return {};
}

}  // namespace velmo::printprogram
