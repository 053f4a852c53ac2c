#include "shell/screens.h"

namespace velmo {

Screens& screens() {
  static Screens s;
  return s;
}

Openers& openers() {
  static Openers o;
  return o;
}

void release(QPointer<QWidget>& global) {
  QWidget* w = global.data();
  if (!w) return;
  if (!w->close()) return;  // the window refused
  QPointer<QWidget> guard(w);
  if (guard) delete guard.data();  // WA_DeleteOnClose only schedules it
  global.clear();
}

}  // namespace velmo
