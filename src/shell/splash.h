// The splash of a normal start, in its plain form: it opens hidden, hides
// itself at once from inside the event loop and then does what the splash
// does when it closes (`when_closed`: the main screen, or the database check
// in mode 1 after errors at start). The hidden window lives on until the
// program closes every window.
#pragma once

#include <functional>

class QWidget;

namespace velmo {

QWidget* open_splash_stand_in(std::function<void()> when_closed);

}  // namespace velmo
