#include "bonuscard/termcode.h"

namespace velmo::card {

std::string to_terminal_codes(std::string_view text, CodeTable& table) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_cp949_lead(c) && i + 1 < text.size()) {
      const std::string_view character = text.substr(i, 2);
      if (const auto code = table.code_of(character)) {
        out += static_cast<char>((*code >> 8) & 0xFF);
        out += static_cast<char>(*code & 0xFF);
      } else {
        out.append(character);
      }
      i += 2;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

std::optional<std::uint16_t> parse_code_bits(std::string_view bits) {
  if (bits.size() != 16) return std::nullopt;
  std::uint16_t code = 0;
  for (char b : bits) {
    // A code with anything but "0" and "1" in it is a damaged row: better
    // the character's own bytes than two bytes no one can read.
    if (b != '0' && b != '1') return std::nullopt;
    code = static_cast<std::uint16_t>((code << 1) | (b == '1' ? 1 : 0));
  }
  return code;
}

}  // namespace velmo::card
