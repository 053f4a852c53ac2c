// krinp: the print program. Started by Velmo without arguments after it has
// written a print job; renders that one job and ends.
#include <QApplication>
#include <QWidget>

#include "common/program_folder.h"
#include "common/ui/qt_korean.h"
#include "common/workstation.h"
#include "printprogram/print_program.h"
#include "printprogram/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("krinp"));
  velmo::load_qt_korean(app);  // the print and save dialogs in Korean

  // The main window: its caption names the program; the preview and the
  // messages open over it.
  QWidget main_window;
  main_window.setWindowTitle(QStringLiteral("Print_krin"));

  QString cuser = velmo::workstation_id();
  if (cuser.isEmpty()) cuser = QStringLiteral("cuser");
  velmo::enter_program_folder();

  velmo::printprogram::QtPrintPlatform platform(&main_window);
  velmo::printprogram::PrintProgram program(velmo::program_folder(), cuser, platform);
  const auto summary = program.run();
  return summary.error ? 1 : 0;
}
