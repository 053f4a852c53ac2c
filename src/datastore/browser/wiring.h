// Hooks the maintenance windows of the data into the application: the menu
// entries "Browse" (the table browser lbrowse) and "환경설정" (the settings
// window environments) under "자료정리", through the shell's openers. The
// menu closes every other window, the main screen included, before it calls
// them. The table browser switches to the minimal menu bar and closes the
// run's tables while it is open; when it closes, the main menu bar and the
// shared cursors come back and, when they opened, a new main screen. After
// the settings window the main screen is brought back from the menu.
// The program calls install_maintenance_windows() once at start, before the
// menu bar is built.
#pragma once

namespace velmo {

void install_maintenance_windows();

}  // namespace velmo
