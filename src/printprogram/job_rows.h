// The job table's rows as a layout receives them.
//
// read_job_rows() walks the open job table in the cursor's order (appended
// order, or the tag `name` for customer statements) and keeps every visible
// row: text fields as screen text with their trailing blanks removed, number
// fields as numbers. Rows marked deleted are not there.
#pragma once

#include <QString>
#include <vector>

#include "xbase/status.h"

namespace xbase { class Cursor; }

namespace velmo::printprogram {

struct JobRows {
  struct FieldInfo {
    QString name;  // lower case
    char type = 'C';
    int decimals = 0;
    bool numeric() const { return type == 'N' || type == 'F' || type == 'I' || type == 'Y' || type == 'B'; }
  };
  std::vector<FieldInfo> fields;
  struct Row {
    std::vector<QString> text;   // per field: the text as shown
    std::vector<double> number;  // per field: the value (0 for text fields)
  };
  std::vector<Row> rows;

  int field_index(const QString& name) const;  // -1 when missing
};

xbase::Status read_job_rows(xbase::Cursor& cursor, JobRows& out);

}  // namespace velmo::printprogram
