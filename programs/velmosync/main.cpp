// velmosync [folder]: copies the program folder's tables into the head
// office's database (config.ini "HeadOffice") and appends what it did to
// velmosync.log in the folder. Without an argument the folder is the one of
// the program file. Exit status 0 when every table is in the database, 1
// otherwise (the next run sends what is missing).
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "common/program_folder.h"
#include "headoffice/sync.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool entered = args.size() > 1 ? velmo::set_program_folder(args.at(1)) : velmo::enter_program_folder();
  QStringList lines;
  bool ok = false;
  if (!entered) {
    lines << QString::fromUtf8("프로그램 폴더를 열 수 없습니다: ") + (args.size() > 1 ? args.at(1) : app.applicationDirPath());
  } else {
    velmo::headoffice::SyncSettings settings;
    QString error;
    if (!velmo::headoffice::settings_from_folder(velmo::program_folder(), &settings, &error)) {
      lines << error;
    } else {
      const velmo::headoffice::SyncReport report = velmo::headoffice::run_sync(settings);
      lines = report.lines();
      ok = report.ok();
    }
  }
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss "));
  QFile log(velmo::path(QStringLiteral("velmosync.log")));
  const bool logged = entered && log.open(QIODevice::Append | QIODevice::Text);
  for (const QString& l : lines) {
    std::fprintf(ok ? stdout : stderr, "%s\n", l.toUtf8().constData());
    if (logged) log.write((stamp + l + QLatin1Char('\n')).toUtf8());
  }
  return ok ? 0 : 1;
}
