// Windows side of johab.h: code page 1361 (Johab), through UTF-16 from and
// to code page 949.
#include "bonuscard/johab.h"

#include <windows.h>

namespace velmo::card {
namespace {

constexpr UINT kCp949 = 949;
constexpr UINT kJohab = 1361;

// One character from code page `from` to UTF-16; empty unless it is exactly
// one UTF-16 unit that maps back without a default character.
std::wstring wide_of(UINT from, std::string_view bytes) {
  wchar_t w[4];
  const int n = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), w, 4);
  return n == 1 ? std::wstring(w, 1) : std::wstring();
}

// UTF-16 to code page `to`; empty when the code page has no code for it
// (it gave its default character). Not WC_NO_BEST_FIT_CHARS: code page 1361
// as Wine has it decodes the Johab codes of the Hangul letters to the
// conjoining jamo (0x8841 to U+1100), so the letters of code page 949
// (U+3131 ...) reach their codes only as a best fit.
std::string bytes_of(UINT to, const std::wstring& w) {
  char out[8];
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(to, 0, w.data(), int(w.size()), out, sizeof out, nullptr,
                                    to == CP_UTF8 ? nullptr : &used_default);
  return n > 0 && !used_default ? std::string(out, size_t(n)) : std::string();
}

}  // namespace

struct JohabCodeTable::Impl {
  bool available = IsValidCodePage(kCp949) && IsValidCodePage(kJohab);
};

JohabCodeTable::JohabCodeTable() : impl_(std::make_unique<Impl>()) {}
JohabCodeTable::~JohabCodeTable() = default;

bool JohabCodeTable::available() const { return impl_->available; }

std::optional<std::uint16_t> JohabCodeTable::code_of(std::string_view character) {
  if (!impl_->available || character.size() != 2 || !is_cp949_lead(static_cast<unsigned char>(character[0])))
    return std::nullopt;
  const std::wstring w = wide_of(kCp949, character);
  if (w.empty()) return std::nullopt;
  const std::string johab = bytes_of(kJohab, w);
  if (johab.size() != 2) return std::nullopt;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(johab[0]) << 8) |
                                    static_cast<unsigned char>(johab[1]));
}

std::string johab_to_utf8(std::string_view bytes) {
  return printed_to_utf8(bytes, [](std::string_view ch) {
    const std::wstring w = wide_of(kJohab, ch);
    return w.empty() ? std::string() : bytes_of(CP_UTF8, w);
  });
}

}  // namespace velmo::card
