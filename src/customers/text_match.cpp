/*
 * Searches code page 949 bytes, stepping over a double-byte character whole so its second byte
 * never starts a match; telephone numbers are reduced to digits first.
 */
#include "customers/text_match.h"

#include "common/cp949.h"

namespace velmo {

bool contains_text(std::string_view stored, std::string_view needle) {
  if (needle.empty() || needle.size() > stored.size()) return false;
  for (size_t i = 0; i + needle.size() <= stored.size();) {
    if (stored.compare(i, needle.size(), needle) == 0) return true;
    // A lead byte at the very end has no partner and counts as one byte.
    const bool wide = cp949::lead_byte(static_cast<unsigned char>(stored[i])) && i + 1 < stored.size();
    i += wide ? 2 : 1;
  }
  return false;
}

std::string digits_of(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (cp949::lead_byte(c) && i + 1 < text.size()) {
      ++i;  // a double-byte character holds no ASCII digit
      continue;
    }
    if (c >= '0' && c <= '9') out += char(c);
  }
  return out;
}

bool contains_digits(std::string_view stored, std::string_view typed) {
  const std::string needle = digits_of(typed);
  // An empty needle must be refused here, because find would report it at position 0.
  return !needle.empty() && digits_of(stored).find(needle) != std::string::npos;
}

}  // namespace velmo
