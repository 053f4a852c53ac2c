// The two menu bars of the main window.
//
// The main menu bar leads to every screen, takes the backup copy on demand
// and ends the program; an entry whose screen its subsystem has not provided
// (see Openers in screens.h) is present and disabled. The minimal menu bar
// stands in while the database check runs and while a backup is taken: only
// "Help" (Alt+H, help topic 0) and "Exit" (Alt+E, ends the run at once).
// Installing one replaces whatever menu bar is in place.
#pragma once

class QMainWindow;

namespace velmo {

class main_app;

void install_main_menu(QMainWindow& window, main_app& app);
void install_minimal_menu(QMainWindow& window, main_app& app);

}  // namespace velmo
