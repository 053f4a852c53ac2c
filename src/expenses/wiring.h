// Hooks the expense windows into the application: the menu entry "경비지출"
// opens the daily expense window (or shows the one held in oexp1) in the
// run's program folder for its workstation, and a refused store call of an
// expense window goes to the application's error handler. The program calls
// install_expense_windows() once at start.
#pragma once

namespace velmo {

void install_expense_windows();

}  // namespace velmo
