// Velmo, the front-desk program: its entry.
//
// The application object (src/shell) does the work: the entry sequence,
// the start-up dispatch, the event loop and the exit. Here the screens of
// the other subsystems are made reachable from the menu, the full splash (with
// its update check) takes the place of the quick stand-in that whole-program
// tests start with, then the run starts.
#include <QApplication>

#include "common/ui/qt_korean.h"
#include "shell/app.h"
#include "shell/splash.h"
#include "wiring.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  velmo::load_qt_korean(app);  // Qt's own dialogs and buttons in Korean
  velmo::wire_screens();
  velmo::install_splash();
  return velmo::run_velmo();
}
