/*
 * Compares names after folding a to z, so that other bytes, Hangul among them, must match exactly.
 */
#include "schema.h"

namespace xbase {

namespace {
char fold(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace xbase
