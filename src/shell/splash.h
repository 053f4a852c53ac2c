// The splash of a normal start, in its plain form: it opens hidden, hides
// itself at once from inside the event loop and then does what the splash
// does when it closes (`when_closed`: the main screen, or the database check
// in mode 1 after errors at start). The hidden window lives on until the
// program closes every window.
//
// Before it closes it puts the support line of config.ini's [A/S] into the
// main window's caption, as the full splash does.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmo {

QWidget* open_splash_stand_in(std::function<void()> when_closed);

// "Velmora A/S:" + [A/S] Tel when present, then "[" + [A/S] Web + "]" when
// present; trimmed. Empty when neither key is there.
QString support_line();

}  // namespace velmo
