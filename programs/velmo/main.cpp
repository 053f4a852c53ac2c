// Velmo, the front-desk program: its entry.
//
// For now it opens the main window, titled with the product name, the
// maker's web address and the support telephone number, maximised and with
// an empty central area, and runs the event loop. The application object
// takes this place as the start-up grows.
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include "common/build_info.h"
#include "common/program_folder.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(velmo::main_caption());
  window.setCentralWidget(new QWidget(&window));
  window.showMaximized();
  velmo::enter_program_folder();
  return app.exec();
}
