// The part of johab.h that needs no converter.
#include "bonuscard/johab.h"

namespace velmo::card {
namespace {

// 0xD4 to 0xD7 are left out, so such a byte stands alone as one column.
bool johab_lead(unsigned char c) { return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xF9); }

}  // namespace

// The second byte is not checked. A lead byte at the very end has no partner and becomes a
// one-column character.
std::vector<PrintedChar> split_printed(std::string_view bytes) {
  std::vector<PrintedChar> out;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (johab_lead(c) && i + 1 < bytes.size()) {
      out.push_back({std::string(bytes.substr(i, 2)), 2});
      i += 2;
    } else {
      out.push_back({std::string(1, bytes[i]), 1});
      ++i;
    }
  }
  return out;
}

// A two-byte character that `decode` cannot turn into text gives one replacement mark, not two.
// Single bytes pass only from 0x20 to 0x7E.
std::string printed_to_utf8(std::string_view bytes, const std::function<std::string(std::string_view)>& decode) {
  static const std::string replacement = "\xEF\xBF\xBD";
  std::string out;
  for (const PrintedChar& ch : split_printed(bytes)) {
    const auto c = static_cast<unsigned char>(ch.bytes[0]);
    if (ch.bytes.size() == 1) {
      out += (c >= 0x20 && c < 0x7F) ? ch.bytes : replacement;
      continue;
    }
    const std::string u = decode(ch.bytes);
    out += u.empty() ? replacement : u;
  }
  return out;
}

}  // namespace velmo::card
