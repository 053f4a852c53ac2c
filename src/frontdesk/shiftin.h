// Calculator-style digit entry of the numeric cells (price, bonus
// percentage, minutes).
//
// A cell shows its value right-aligned in `shown_width` characters; `caret`
// is the place before its last character. A digit typed there makes the
// value value × 10 + digit while the value is below `below`; the digit then
// takes the last place, as in any masked box. Elsewhere the cell edits as
// usual. Keys other than the ten digits never shift.
#pragma once

namespace velmo {

struct ShiftRule {
  int caret;
  long below;
  int shown_width;  // characters the cell shows (mask width)
};
inline constexpr ShiftRule kPriceShift{8, 1000000, 9};  // "9,999,999"
inline constexpr ShiftRule kPointShift{3, 10, 4};       // bonus percentage, at most 99
inline constexpr ShiftRule kTimeShift{4, 100, 5};       // minutes, at most 999

// The value after `digit` was typed with the caret at rule.caret.
long shift_in(const ShiftRule& rule, long value, int digit);

}  // namespace velmo
