#include "customers/text_match.h"

#include "common/cp949.h"

namespace velmo {

bool contains_text(std::string_view stored, std::string_view needle) {
  if (needle.empty() || needle.size() > stored.size()) return false;
  for (size_t i = 0; i + needle.size() <= stored.size();) {
    if (stored.compare(i, needle.size(), needle) == 0) return true;
    const bool wide = cp949::lead_byte(static_cast<unsigned char>(stored[i])) && i + 1 < stored.size();
    i += wide ? 2 : 1;
  }
  return false;
}

}  // namespace velmo
