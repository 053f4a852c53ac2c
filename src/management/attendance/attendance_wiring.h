// Hooks the attendance windows into the application: the menu entries
// "출퇴근" > "출퇴근" (the attendance clock lwtime1) and "출퇴근" > "정산"
// (the work-time settlement lwtime2) through the shell's openers, both held
// in the screen global `lwkr`. Each opener opens the staff tables under
// their own names from the run's program folder; a table that fails to open
// goes to the application's error handler and no window opens. Store calls
// the windows' rules refuse go to the same handler.
// The program calls install_attendance_windows() once at start, before the
// menu bar is built.
#pragma once

namespace velmo {

void install_attendance_windows();

}  // namespace velmo
