// Writing a whole file so that a failure is never taken for success: a
// full disk, a file size limit or a refused write is reported, and the old
// file stays as it was.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmo {

// Writes `bytes` to `path`, checking every step: beside the target and
// renamed over it only when complete (a device, which cannot be replaced,
// is written in place). False with the system's reason.
bool write_file_checked(const QString& path, const QByteArray& bytes, QString* error);

// A table of cells as CSV for spreadsheet programs: UTF-8 with a byte-order
// mark (so Korean text opens right), CR LF line ends, a cell holding a
// comma, a quote or a line break quoted with its quotes doubled.
QByteArray csv_bytes(const std::vector<QStringList>& rows);

}  // namespace velmo
