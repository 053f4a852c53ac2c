// Reading and writing one field of the current row as screen text.
//
// The store holds CP949 bytes padded with blanks; the front desk works with
// QString. These helpers convert at that edge: reads come back without the
// padding, writes are cut to the field's width without splitting a Hangul
// syllable. Numbers are whole currency units or minutes, so they travel as
// long.
#pragma once

#include <QString>

#include "xbase/table.h"

namespace velmo::row {

// The field's text without trailing (and leading) blanks.
QString text(const xbase::Cursor& c, std::string_view field);
// The field's bytes as stored, trailing blanks removed (keys, comparisons).
std::string bytes(const xbase::Cursor& c, std::string_view field);
long number(const xbase::Cursor& c, std::string_view field);
// The leading whole number of a text field that holds digits (customer and
// visit numbers, course codes): "  12" is 12, "000045" is 45, "ab" is 0.
long leading_number(const xbase::Cursor& c, std::string_view field);

xbase::Status set_text(xbase::Cursor& c, std::string_view field, const QString& value);
xbase::Status set_number(xbase::Cursor& c, std::string_view field, long value);

// Width in bytes of a field of the cursor's table, 0 when there is none.
int width(const xbase::Cursor& c, std::string_view field);

// A row is current when the cursor stands on one (not past either end).
inline bool on_row(const xbase::Cursor& c) { return !c.eof() && !c.bof() && c.recno() != 0; }

}  // namespace velmo::row
