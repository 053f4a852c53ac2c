#include "frontdesk/shiftin.h"

namespace velmo {

long shift_in(const ShiftRule& rule, long value, int digit) {
  if (digit < 0 || digit > 9) return value;
  const long v = value < rule.below ? value * 10 + digit : value;
  return v - v % 10 + digit;  // the digit takes the last place
}

}  // namespace velmo
