// Saving a list as a CSV file ("CSV로 저장"), alike from every window that
// offers it: the save dialog opens in the user's documents folder on a
// suggested name, a name without ".csv" gets it, and a file that cannot be
// written is told in Korean with the system's reason.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

namespace velmo {

// Writes `csv` (common/file_write.h's csv_bytes) to `path`, checked; with an
// empty `path` it asks for one first, and a cancelled dialog writes
// nothing. Messages go through tell() with `parent` as their window.
void save_csv_file(QWidget* parent, QString path, const QString& suggested_name, const QByteArray& csv);

}  // namespace velmo
