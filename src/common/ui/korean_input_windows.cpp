// Windows side: the input method context of the box's window, put into
// Hangul conversion mode (hangul_ime_windows.cpp holds the calls).
#include "common/ui/korean_input.h"

#include <QWidget>

#include "common/ui/hangul_ime_windows.h"

namespace velmo {

void switch_to_korean_input(QWidget* box) {
  if (!box || !box->window()) return;
  windows::switch_to_hangul(reinterpret_cast<void*>(box->window()->winId()));
}

}  // namespace velmo
