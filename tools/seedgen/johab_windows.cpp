#include "johab.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace velmo::seedgen {

std::optional<uint16_t> johab_code(char32_t c) {
  if (c > 0xFFFF) return std::nullopt;  // Johab holds nothing outside the BMP
  const wchar_t w = static_cast<wchar_t>(c);
  char out[8];
  BOOL used_default = FALSE;
  // No WC_NO_BEST_FIT_CHARS: code page 1361 reaches the codes of the Hangul
  // letters (U+3131 ...) only as a best fit (its own decoding gives the
  // conjoining jamo for them).
  const int n = WideCharToMultiByte(1361, 0, &w, 1, out, sizeof out, nullptr, &used_default);
  if (n != 2 || used_default) return std::nullopt;
  return static_cast<uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
}

}  // namespace velmo::seedgen
