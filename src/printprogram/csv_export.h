// A report's rows as CSV, for spreadsheet programs ("CSV로 저장").
//
// The format of common/file_write.h (UTF-8 with a byte-order mark, CR LF,
// quoting where needed). One header row with the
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

QByteArray report_csv(const Report& report);

// Writes report_csv() to `path`, checked; false with a Korean reason.
bool write_csv(const Report& report, const QString& path, QString* error);

}  // namespace velmo::printprogram
