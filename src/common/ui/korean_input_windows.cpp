// Windows side: the input method context of the box's window, put into
// Hangul conversion mode.
#include "common/ui/korean_input.h"

#include <QWidget>

#include <windows.h>
#include <imm.h>

namespace velmo {

void switch_to_korean_input(QWidget* box) {
  if (!box || !box->window()) return;
  const HWND hwnd = reinterpret_cast<HWND>(box->window()->winId());
  const HIMC imc = ImmGetContext(hwnd);
  if (!imc) return;
  DWORD conversion = 0;
  DWORD sentence = 0;
  ImmSetOpenStatus(imc, TRUE);
  if (ImmGetConversionStatus(imc, &conversion, &sentence))
    ImmSetConversionStatus(imc, conversion | IME_CMODE_HANGUL, sentence);
  ImmReleaseContext(hwnd, imc);
}

}  // namespace velmo
