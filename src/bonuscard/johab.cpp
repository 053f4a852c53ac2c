// The part of johab.h that needs no converter.
#include "bonuscard/johab.h"

namespace velmo::card {
namespace {

bool johab_lead(unsigned char c) { return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xF9); }

}  // namespace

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

}  // namespace velmo::card
