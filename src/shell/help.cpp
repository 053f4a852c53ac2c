/*
 * Finds a topic's HTML page under the program folder and shows it in one reused text browser, or a
 * short notice when there is no page.
 */
#include "shell/help.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace velmo {

QString help_file(const QString& program_dir, int topic) {
  const QDir dir(QDir(program_dir).filePath("help"));
  const QString page = dir.filePath(QString::number(topic) + ".html");
  if (QFile::exists(page)) return page;
  const QString general = dir.filePath("0.html");
  return QFile::exists(general) ? general : QString();
}

QWidget* show_help(const QString& program_dir, int topic, QWidget* parent) {
  // Closing deletes the window and the QPointer then reads null, so the next call builds a new
  // one; parent matters only then.
  static QPointer<QTextBrowser> window;
  if (!window) {
    window = new QTextBrowser(parent);
    window->setObjectName("help");
    // Keeps it a separate window even when a parent is given.
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOpenExternalLinks(false);
    window->setWindowTitle(QStringLiteral("도움말"));
    window->resize(560, 480);
  }
  const QString file = help_file(program_dir, topic);
  if (file.isEmpty())
    window->setHtml(QStringLiteral("<p>도움말 파일이 없습니다 (help 폴더).</p>"));
  else
    window->setSource(QUrl::fromLocalFile(file));
  window->show();
  window->raise();
  return window;
}

}  // namespace velmo
