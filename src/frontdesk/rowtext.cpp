/*
 * Moves single fields between a cursor's current row, held as blank-padded CP949, and QString or
 * whole numbers. Reads decode and trim; set_text() asks width() for the room first, then encodes,
 * pads and stores.
 */
#include "frontdesk/rowtext.h"

#include <cmath>

#include "common/cp949.h"

namespace velmo::row {

QString text(const xbase::Cursor& c, std::string_view field) {
  return cp949::decode(c.text(field)).trimmed();
}

std::string bytes(const xbase::Cursor& c, std::string_view field) {
  std::string s = c.text(field);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

long number(const xbase::Cursor& c, std::string_view field) {
  return std::lround(c.number(field));
}

long leading_number(const xbase::Cursor& c, std::string_view field) {
  long v = 0;
  // text() has removed the outer blanks already, so "  12" gives 12; "12a4" stops at the a and
  // also gives 12, and an empty text gives 0.
  for (QChar ch : text(c, field)) {
    if (ch < '0' || ch > '9') break;
    v = v * 10 + (ch.unicode() - '0');
    if (v > 99999999) break;  // wider than any such field
  }
  return v;
}

int width(const xbase::Cursor& c, std::string_view field) {
  const int i = c.table().field_index(field);
  return i < 0 ? 0 : c.table().fields()[size_t(i)].width;
}

xbase::Status set_text(xbase::Cursor& c, std::string_view field, const QString& value) {
  const int w = width(c, field);
  if (w == 0) return {xbase::Code::not_found, "no field " + std::string(field)};
  return c.set_text(field, cp949::pad(cp949::to_std(value), w));
}

xbase::Status set_number(xbase::Cursor& c, std::string_view field, long value) {
  return c.set_number(field, double(value));
}

}  // namespace velmo::row
