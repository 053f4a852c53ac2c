// The error report window `service`.
//
// Shown by the error handlers of the application object and of the database
// check: where the error arose (method, a comma, line), its number and its
// message, and whom to call. One report is open at a time: a new error
// replaces the window held by the screen global `service`, which empties
// itself when the window closes. The window stays on top and does not block:
// the run goes on behind it. "프로그램 종료" ends the run in the orderly way
// (the exit sequence of the application object follows).
#pragma once

#include <QString>

class QWidget;

namespace velmo {

// Creates the report with the three values, shows it and returns it (it is
// also held in screens().service).
QWidget* show_error_report(const QString& place, int number, const QString& message);

}  // namespace velmo
