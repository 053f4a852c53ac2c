// A report's rows as CSV, for spreadsheet programs ("CSV로 저장").
//
// UTF-8 with a byte-order mark (so that spreadsheet programs take the Korean
// text right), CR LF line ends, RFC 4180 quoting (a cell with a comma, a
// quote or a line break is quoted, quotes doubled). One header row with the
// titles of the columns the layout prints for this job (their conditions
// holding), then every job row in the order the layout receives them: text
// as stored without trailing blanks, numbers plain, without separators, with
// the field's decimals.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "printprogram/report.h"

namespace velmo::printprogram {

// The CSV bytes of a table of cells (first row the header).
QByteArray csv_bytes(const std::vector<QStringList>& rows);

QByteArray report_csv(const Report& report);

// Writes report_csv() to `path`, checked; false with a Korean reason.
bool write_csv(const Report& report, const QString& path, QString* error);

}  // namespace velmo::printprogram
