/*
 * Settles the target path, by dialog if none was given, and hands the bytes to
 * write_file_checked(); the user gets a message only when that fails.
 */
#include "common/ui/csv_save.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "common/file_write.h"
#include "common/ui/message.h"

namespace velmo {

void save_csv_file(QWidget* parent, QString path, const QString& suggested_name, const QByteArray& csv) {
  if (path.isEmpty()) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    path = QFileDialog::getSaveFileName(parent, QStringLiteral("CSV로 저장"), QDir(documents).filePath(suggested_name),
                                        QStringLiteral("CSV 파일 (*.csv)"));
    if (path.isEmpty()) return;
  }
  // Applies to a path passed in as well; case is ignored, so "LIST.CSV" keeps its name.
  if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) path += QStringLiteral(".csv");
  QString why;
  if (!write_file_checked(path, csv, &why))
    tell(QStringLiteral("CSV 파일을 쓸 수 없습니다: %1 (%2)").arg(path, why), brand::krin, Icon::warning, 0, parent);
}

}  // namespace velmo
