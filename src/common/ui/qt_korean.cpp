/*
 * Tries the two places in order and stops at the first translation that loads and installs. That
 * translator lives on as the application's child; a failed one is deleted before the next try.
 */
#include "common/ui/qt_korean.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmo {

bool load_qt_korean(QCoreApplication& app) {
  const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
  const QStringList places{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  for (const QString& place : places) {
    auto* t = new QTranslator(&app);
    // load() builds the file name from the locale, falling back from qt_ko_KR to qt_ko.
    if (t->load(korean, QStringLiteral("qt"), QStringLiteral("_"), place) && app.installTranslator(t)) return true;
    delete t;
  }
  return false;
}

}  // namespace velmo
