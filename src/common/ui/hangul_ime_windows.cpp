/*
 * Opens the input method of a window and adds the Hangul flag to its conversion mode, keeping the
 * other conversion bits and the sentence mode as they were read.
 */
#include "common/ui/hangul_ime_windows.h"

#include <windows.h>
#include <imm.h>

namespace velmo::windows {

bool switch_to_hangul(void* window) {
  const HWND hwnd = static_cast<HWND>(window);
  if (!hwnd) return false;
  const HIMC imc = ImmGetContext(hwnd);
  if (!imc) return false;
  DWORD conversion = 0;
  DWORD sentence = 0;
  bool done = ImmSetOpenStatus(imc, TRUE) && ImmGetConversionStatus(imc, &conversion, &sentence) &&
              ImmSetConversionStatus(imc, conversion | IME_CMODE_HANGUL, sentence);
  // Reached on failure too, since an obtained context must be given back.
  ImmReleaseContext(hwnd, imc);
  return done;
}

}  // namespace velmo::windows
