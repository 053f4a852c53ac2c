/*
 * Turns the raw bytes of an xBase table into a Layout and back, and converts single field values
 * between stored bytes, numbers, dates and text. Reading starts with parse_layout, whose Layout
 * then drives check_size and the value helpers; creating a table starts with layout_for_new, whose
 * Layout goes to build_header. The value helpers take a pointer to the start of a whole record and
 * add the offset kept in Field, so Layout and record must belong to the same table. Nothing here
 * opens files or keeps state between calls: the caller supplies the bytes.
 */
#include "dbf.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace xbase::dbf {

namespace {

// Built byte by byte with shifts, so the result depends neither on the host's byte order nor on
// the alignment of p.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

Status corrupt(const std::string& name, const std::string& what) {
  return Status(Code::corrupt, name + ": " + what);
}

// Widths each type may have; 0 = any width from 1 to max.
bool width_ok(char type, int width, int decimals, bool* memo) {
  *memo = false;
  switch (type) {
    // The upper limit exceeds one byte because parse_layout merges the decimals byte into the
    // width before it calls this.
    case 'C': return width >= 1 && width <= 65535;
    case 'N':
    case 'F': return width >= 1 && width <= 32 && decimals >= 0 && (decimals == 0 || decimals < width);
    case 'D': return width == 8;
    case 'L': return width == 1;
    case 'I': return width == 4;
    case 'T':
    case 'Y':
    case 'B': return width == 8;
    case 'M':
    case 'G':
    case 'P':
      *memo = true;
      // A pointer is either a 4-byte integer or 10 ASCII digits; memo_block tells them apart by
      // this width, so no other width may pass.
      return width == 4 || width == 10;
    case 'W':
      *memo = true;
      return width == 4;
    case 'V':
    case 'Q': return width >= 1 && width <= 254;
    case '0': return width >= 1 && width <= 64;
  }
  return false;
}

}  // namespace

// strchr also finds the terminating zero of its string, so a zero type byte has to be refused
// separately.
bool known_type(char t) { return t != 0 && std::strchr("CNFDLITYBMGPWVQ0", t) != nullptr; }
bool is_memo_type(char t) { return t == 'M' || t == 'G' || t == 'P' || t == 'W'; }
bool is_numeric_type(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'Y' || t == 'B'; }

bool known_version(uint8_t v) {
  return v == 0x03 || v == 0x83 || v == 0xF5 || v == 0x30 || v == 0x31 || v == 0x32;
}

int Layout::field_index(std::string_view name) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (same_name(fields[i].name, name)) return int(i);
  return -1;
}

// Works in two steps when need is given. If head is shorter than the header, the result is Ok with
// *need set and *out untouched; the caller must read that many bytes and call again. *out is a
// finished Layout when the result is Ok and *need is 0. On an error *out keeps its old value.
Status parse_layout(const std::string& name, const uint8_t* head, size_t n, Layout* out,
                    size_t* need) {
  if (need) *need = 0;
  if (n < 32) return corrupt(name, "shorter than a table header");
  Layout l;
  l.version = head[0];
  if (!known_version(l.version)) {
    switch (l.version) {
      // Recognised version bytes get Code::unsupported, so a caller can tell a table of another
      // kind from a file that is no table, which gets Code::corrupt.
      case 0x02: case 0x04: case 0x05: case 0x07: case 0x43: case 0x63: case 0x7B:
      case 0x8B: case 0x8E: case 0xB3: case 0xCB: case 0xE5: case 0xFB:
        return Status(Code::unsupported, name + ": table version " + hex2(l.version) +
                                             " is not one this program reads");
      default:
        return corrupt(name, "not a table file (version byte " + hex2(l.version) + ")");
    }
  }
  l.yy = head[1];
  l.mm = head[2];
  l.dd = head[3];
  l.header_count = le32(head + 4);
  l.header_length = le16(head + 8);
  l.record_length = le16(head + 10);
  l.flags = head[28];
  l.codepage = head[29];
  // The least possible header: 32 fixed bytes, one 32-byte field descriptor and the end mark, 65
  // in all.
  if (l.header_length < 32 + 32 + 1)
    return corrupt(name, "header length " + std::to_string(l.header_length) + " is too small");
  // One byte for the deletion mark and at least one for a field. This also keeps rows_in from
  // dividing by zero.
  if (l.record_length < 2)
    return corrupt(name, "record length " + std::to_string(l.record_length) + " is too small");
  if (n < l.header_length) {
    if (need) {
      *need = l.header_length;
      return Status::Ok();
    }
    return corrupt(name, "file ends inside its header");
  }

  size_t pos = 32;
  bool ended = false;
  // Byte 0 of a record is the deletion mark, so the first field starts at 1.
  uint32_t offset = 1;
  while (pos < l.header_length) {
    // Tested before asking for 32 more bytes, since the end mark may be the last byte of the
    // header. Whatever follows the mark is not looked at.
    if (head[pos] == 0x0D) {
      ended = true;
      break;
    }
    // Too few bytes for another descriptor: leaving with ended still false makes the check after
    // the loop report the missing mark.
    if (pos + 32 > l.header_length) break;
    const uint8_t* d = head + pos;
    Field f;
    size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    for (size_t i = 0; i < len; ++i) {
      // Control characters are refused, but bytes from 0x80 up pass, so names in a national code
      // page can be read.
      if (d[i] < 0x20 || d[i] == 0x7F)
        return corrupt(name, "field " + std::to_string(l.fields.size() + 1) + " has a damaged name");
      f.name += upper(char(d[i]));
    }
    if (f.name.empty())
      return corrupt(name, "field " + std::to_string(l.fields.size() + 1) + " has no name");
    f.type = upper(char(d[11]));
    f.width = d[16];
    f.decimals = d[17];
    f.flags = l.vfp() ? d[18] : 0;
    // For example, width byte 44 with decimals byte 1 gives 44 + 1 * 256 = 300. This has to come
    // before width_ok, which sees the combined width.
    if (f.type == 'C' && f.decimals > 0 && !l.vfp()) {
      // Clipper-family programs keep text wider than 255 with the high byte
      // of the width in the decimals byte.
      f.width += f.decimals * 256;
      f.decimals = 0;
    }
    bool memo = false;
    if (!known_type(f.type))
      return corrupt(name, "field " + f.name + " has an unknown type " + hex2(uint8_t(d[11])));
    if (!width_ok(f.type, f.width, f.decimals, &memo))
      return corrupt(name, "field " + f.name + " " + std::string(1, f.type) + " has width " +
                               std::to_string(f.width) + "." + std::to_string(f.decimals));
    if (memo) {
      l.has_memo_fields = true;
      // One 4-byte pointer sets this for the whole table, while memo_block and put_memo_block go
      // by the width of the field at hand.
      if (f.width == 4) l.binary_memo_pointers = true;
    }
    // The offset comes from adding up the widths, not from the offset a descriptor may store at
    // byte 12.
    f.offset = int(offset);
    offset += uint32_t(f.width);
    if (f.type == '0') l.nullflags_field = int(l.fields.size());
    l.fields.push_back(f);
    pos += 32;
  }
  if (!ended) return corrupt(name, "the field list has no end mark");
  if (l.fields.empty()) return corrupt(name, "no fields");
  // offset is now 1 plus all widths: a C field of 10 and an N field of 8 need a record length of
  // 19. The value helpers rely on this equality, as they read at offset and width without checking
  // against the record length.
  if (offset != l.record_length)
    return corrupt(name, "record length " + std::to_string(l.record_length) +
                             " differs from its fields (" + std::to_string(offset) + ")");

  l.null_bit.assign(l.fields.size(), -1);
  l.varlen_bit.assign(l.fields.size(), -1);
  // Bits are handed out in field order, and within one field the "shorter" bit comes before the
  // null bit. A nullable V field followed by a nullable C field gets bits 0 and 1, then 2.
  // Changing this order would make bit_set read another field's flag.
  if (l.vfp() && l.nullflags_field >= 0) {
    int bit = 0;
    int limit = l.fields[size_t(l.nullflags_field)].width * 8;
    for (size_t i = 0; i < l.fields.size(); ++i) {
      const Field& f = l.fields[i];
      if (f.type == '0') continue;
      if (f.type == 'V' || f.type == 'Q') l.varlen_bit[i] = bit++;
      if (f.flags & 0x02) l.null_bit[i] = bit++;
    }
    if (bit > limit) return corrupt(name, "_NullFlags is too short for its fields");
  }

  if (l.has_memo_fields) {
    // The version byte alone decides between the two kinds, and a table without memo fields keeps
    // MemoKind::none.
    if (l.version == 0x83) l.memo_kind = MemoKind::dbt;
    else l.memo_kind = MemoKind::fpt;
  }
  *out = std::move(l);
  return Status::Ok();
}

// Needs a nonzero record_length. With a header of 328, records of 19 and a file of 400 bytes, 72 /
// 19 gives 3 rows; the 15 bytes left over do not count. A result beyond 32 bits is capped.
uint32_t rows_in(const Layout& layout, uint64_t file_size) {
  if (file_size <= layout.header_length) return 0;
  uint64_t n = (file_size - layout.header_length) / layout.record_length;
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(n);
}

// A file holding more rows than the header counts passes; fewer rows than counted is an error.
Status check_size(const std::string& name, const Layout& layout, uint64_t file_size) {
  if (file_size < layout.header_length) return corrupt(name, "file ends inside its header");
  uint32_t held = rows_in(layout, file_size);
  if (layout.header_count > held)
    return corrupt(name, "cut short: the header counts " + std::to_string(layout.header_count) +
                             " rows, the file holds " + std::to_string(held));
  return Status::Ok();
}

// Stricter than parse_layout, which must accept what other programs wrote. For types of fixed size
// the caller's width is replaced, not checked. *out is written on success alone.
Status layout_for_new(const std::vector<FieldSpec>& specs, Layout* out) {
  Layout l;
  l.version = 0x30;
  l.codepage = kCodePage949;
  uint32_t offset = 1;
  int varlen_fields = 0;
  for (const FieldSpec& s : specs) {
    // The null flags of a copied structure are made anew below.
    if (s.type == '0') continue;
    Field f;
    for (char c : s.name) f.name += upper(c);
    // Ten characters leave room for a closing zero in the 11-byte name slot of the descriptor.
    if (f.name.empty() || f.name.size() > 10)
      return Status(Code::invalid_argument, "field name '" + s.name + "' must have 1 to 10 characters");
    for (size_t i = 0; i < f.name.size(); ++i) {
      char c = f.name[i];
      bool ok = (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
      if (!ok) return Status(Code::invalid_argument, "field name '" + s.name + "' has a bad character");
    }
    // Looks through the fields accepted so far. The name is already in capitals, so "Name" and
    // "NAME" count as the same field.
    if (l.field_index(f.name) >= 0)
      return Status(Code::invalid_argument, "field " + f.name + " is given twice");
    f.type = upper(s.type);
    f.width = s.width;
    f.decimals = s.decimals;
    auto bad = [&](const std::string& why) { return Status(Code::invalid_argument, "field " + f.name + ": " + why); };
    switch (f.type) {
      case 'C':
        if (f.width < 1 || f.width > 254 || f.decimals != 0) return bad("text needs a width of 1 to 254");
        break;
      case 'N':
      case 'F':
        // Decimals need two more places, for the point and one digit before it: width 5 allows 3
        // decimals, as in 9.999, but not 4.
        if (f.width < 1 || f.width > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.width - 2))
          return bad("a number needs a width of 1 to 20 and room for its decimals");
        break;
      case 'M':
      case 'G':
        // Every memo pointer of a new table is a 4-byte integer, which is what
        // binary_memo_pointers states further down.
        f.width = 4;
        f.decimals = 0;
        l.has_memo_fields = true;
        break;
      // Kept for copies of tables made by other programs (the table browser).
      case 'D':
      case 'T':
      case 'Y':
        f.width = 8;
        // Y is stored as a count of ten-thousandths, hence its fixed 4 decimals.
        f.decimals = f.type == 'Y' ? 4 : 0;
        break;
      case 'B':
        f.width = 8;
        // The stored 8-byte double does not depend on these decimals; field_text uses them to
        // choose how many to print.
        if (f.decimals < 0 || f.decimals > 18) return bad("decimals of 0 to 18");
        break;
      case 'L':
        f.width = 1;
        f.decimals = 0;
        break;
      case 'I':
        f.width = 4;
        f.decimals = 0;
        break;
      case 'V':
      case 'Q':
        if (f.width < 1 || f.width > 254) return bad("a width of 1 to 254");
        f.decimals = 0;
        ++varlen_fields;
        break;
      default:
        return bad("type " + std::string(1, s.type) + " is not one tables are made with");
    }
    f.offset = int(offset);
    offset += uint32_t(f.width);
    l.fields.push_back(f);
  }
  if (l.fields.empty()) return Status(Code::invalid_argument, "a table needs at least one field");
  // Counted before the _NULLFLAGS field is added, so a header can hold one descriptor more than
  // this limit.
  if (l.fields.size() > 254) return Status(Code::invalid_argument, "more than 254 fields");
  // Fields of a new table get no null bit; every entry of null_bit stays -1.
  l.null_bit.assign(l.fields.size(), -1);
  l.varlen_bit.assign(l.fields.size(), -1);
  if (varlen_fields > 0) {
    // V and Q fields keep their "shorter than the width" bits in _NullFlags.
    int bit = 0;
    for (size_t i = 0; i < l.fields.size(); ++i)
      if (l.fields[i].type == 'V' || l.fields[i].type == 'Q') l.varlen_bit[i] = bit++;
    Field nf;
    nf.name = "_NULLFLAGS";
    nf.type = '0';
    // Rounded up to whole bytes: 8 flags take 1 byte, 9 take 2.
    nf.width = (bit + 7) / 8;
    nf.flags = 0x05;
    nf.offset = int(offset);
    offset += uint32_t(nf.width);
    l.nullflags_field = int(l.fields.size());
    l.fields.push_back(nf);
    // Both lists are indexed by field number, so they must grow along with fields.
    l.null_bit.push_back(-1);
    l.varlen_bit.push_back(-1);
  }
  // The record length is written as 16 bits by put16, so a longer row could not be stored.
  if (offset > 65500) return Status(Code::invalid_argument, "the row is too long");
  l.record_length = offset;
  // Three fields, for instance, give 32 + 96 + 1 + 263 = 392 bytes.
  l.header_length = uint32_t(32 + 32 * l.fields.size() + 1 + kBacklinkSize);
  if (l.has_memo_fields) {
    l.memo_kind = MemoKind::fpt;
    l.binary_memo_pointers = true;
    l.flags |= kFlagMemo;
  }
  *out = std::move(l);
  return Status::Ok();
}

// Uses the local date. The year keeps its last two digits: tm_year 124, for 2024, is stored as 24.
// The count follows as four bytes, lowest first.
void stamp(uint8_t out[7], uint32_t count) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  out[0] = uint8_t(tm.tm_year % 100);
  out[1] = uint8_t(tm.tm_mon + 1);
  out[2] = uint8_t(tm.tm_mday);
  put32(out + 3, count);
}

// Needs a header_length with room for all descriptors and the end mark, as layout_for_new computes
// it. The buffer starts as zeros, so bytes not set below, such as the backlink area and the
// padding of names, stay zero.
std::string build_header(const Layout& l) {
  std::string h(l.header_length, '\0');
  auto* p = reinterpret_cast<uint8_t*>(h.data());
  p[0] = l.version;
  stamp(p + 1, l.header_count);
  put16(p + 8, l.header_length);
  put16(p + 10, l.record_length);
  p[28] = l.flags;
  p[29] = l.codepage;
  size_t pos = 32;
  for (const Field& f : l.fields) {
    uint8_t* d = p + pos;
    // At most 10 of the 11 bytes are filled, so the name stays zero-terminated.
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = uint8_t(f.type);
    if (l.vfp()) put32(d + 12, uint32_t(f.offset));
    d[16] = uint8_t(f.width & 0xFF);
    // The reverse of the split text width in parse_layout: 300 becomes 44 in byte 16 and 1 here.
    // For widths up to 255 this byte is 0.
    d[17] = uint8_t(f.type == 'C' ? (f.width >> 8) : f.decimals);
    d[18] = f.flags;
    pos += 32;
  }
  p[pos] = 0x0D;
  return h;
}

// ---- numbers --------------------------------------------------------------

namespace {

// Decimal digits of |value| rounded half away from zero at `decimals`
// decimals, taken from its shortest faithful (15 significant digits) form so
// that 1.005 rounds as people read it.
std::string rounded_digits(double value, int decimals, bool* negative) {
  *negative = std::signbit(value);
  double a = std::fabs(value);
  char buf[64];
  // Printing 15 significant digits hides the binary error: the double nearest 1.005 lies slightly
  // below it, yet prints as 1.00500000000000e+00.
  std::snprintf(buf, sizeof buf, "%.14e", a);
  // buf: d.dddddddddddddde[+-]XX
  std::string mant;
  mant += buf[0];
  mant.append(buf + 2, 14);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // digits of the number: mant with the point after position exp+1.
  int point = exp + 1;  // count of digits before the point
  std::string digits = mant;
  // Values below 0.1 get their leading zeros spelled out: 0.05 has exponent -2, so point is -1,
  // one zero goes in front and the point moves to 0.
  if (point <= 0) {
    digits = std::string(size_t(-point), '0') + digits;
    point = 0;
  }
  // Makes sure that there is a digit after the last one kept, because the rounding step reads it.
  if (int(digits.size()) < point + decimals + 1) digits.append(size_t(point + decimals + 1 - int(digits.size())), '0');
  // keep point + decimals digits, round on the next one
  size_t keep = size_t(point + decimals);
  // For 1.005 at 2 decimals, keep is 3: the digits "100" stay, the next one is 5, and the result
  // is 1.01.
  bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (up) {
    int i = int(keep) - 1;
    while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
    // Every kept digit was 9, or none was kept: 9.995 at 2 decimals turns "999" into "000", then
    // "1000" with the point one place further, giving 10.00.
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    } else {
      digits[size_t(i)]++;
    }
  }
  std::string int_part = digits.substr(0, size_t(point));
  std::string frac = digits.substr(size_t(point));
  size_t nz = int_part.find_first_not_of('0');
  int_part = nz == std::string::npos ? "0" : int_part.substr(nz);
  // A negative value that rounds to nothing loses its sign, so -0.001 at 2 decimals reads 0.00.
  if (int_part == "0" && frac.find_first_not_of('0') == std::string::npos) *negative = false;
  return decimals > 0 ? int_part + "." + frac : int_part;
}

}  // namespace

namespace {

// Most stored numbers are whole amounts or have a few exact decimals: those
// are written straight from the scaled integer.
bool exact_text(double value, int decimals, std::string* out) {
  static const double kPow[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (decimals < 0 || decimals > 9) return false;
  double scaled = value * kPow[decimals];
  // Below 9.0e15 a double holds every whole number exactly. Written as a negated comparison, the
  // test also turns away NaN.
  if (!(std::fabs(scaled) < 9.0e15)) return false;
  double whole = std::nearbyint(scaled);
  // Anything left after scaling needs rounding, so it is refused here and number_text goes on to
  // rounded_digits.
  if (whole != scaled) return false;
  int64_t v = int64_t(whole);
  bool neg = v < 0;
  uint64_t u = neg ? uint64_t(-v) : uint64_t(v);
  char buf[40];
  char* p = buf + sizeof buf;
  int digits = 0;
  // Writes from the end of the buffer, lowest digit first, and goes on until one digit stands
  // before the point: 5 with 2 decimals becomes 0.05.
  do {
    if (decimals > 0 && digits == decimals) *--p = '.';
    *--p = char('0' + u % 10);
    u /= 10;
    ++digits;
  } while (u != 0 || digits <= decimals);
  if (neg) *--p = '-';
  out->assign(p, size_t(buf + sizeof buf - p));
  return true;
}

}  // namespace

std::string number_text(double value, int decimals) {
  if (!std::isfinite(value)) return "0";
  if (decimals < 0) decimals = 0;
  std::string fast;
  if (exact_text(value, decimals, &fast)) return fast;
  bool neg = false;
  std::string d = rounded_digits(value, decimals, &neg);
  return neg ? "-" + d : d;
}

Result<std::string> format_number(double value, int width, int decimals) {
  // Must come before number_text, which would turn an infinity or NaN into "0".
  if (!std::isfinite(value)) return Status(Code::invalid_argument, "not a number");
  std::string s = number_text(value, decimals);
  if (int(s.size()) > width)
    return Status(Code::invalid_argument, "value " + s + " does not fit a number field of width " +
                                              std::to_string(width) + " with " +
                                              std::to_string(decimals) + " decimals");
  return std::string(size_t(width) - s.size(), ' ') + s;
}

bool read_number(std::string_view text, double* value) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  if (b == e) {
    *value = 0;
    return true;
  }
  std::string s(text.substr(b, e - b));
  bool digit = false;
  // Screens the characters first because strtod would also take forms such as "inf", "nan" and
  // hexadecimal. A sign may stand at the start or right after the exponent letter.
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') digit = true;
    else if (!(c == '.' || ((c == '-' || c == '+') && i == 0) || c == 'e' || c == 'E' ||
               ((c == '-' || c == '+') && i > 0 && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
      return false;
  }
  if (!digit) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Text that passed the screen can still be malformed: "1.2.3" stops at the second point and
  // "1e999" overflows. On failure *value is left alone.
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

namespace {
// The stored form of nearly every number field: blanks, an optional minus,
// up to 15 digits with an optional point. Read without copying or strtod;
// the one division by an exact power of ten rounds as strtod does.
bool plain_number(std::string_view text, double* value) {
  static const double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool minus = i < n && text[i] == '-';
  if (minus) ++i;
  uint64_t digits = 0;
  int count = 0, decimals = -1;
  for (; i < n && text[i] != ' '; ++i) {
    char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    // A double holds any 15-digit whole number exactly, which the single division below depends
    // on. Longer numbers, a plus sign or an exponent return false and go to read_number.
    if (c < '0' || c > '9' || ++count > 15) return false;
    digits = digits * 10 + uint64_t(c - '0');
    if (decimals >= 0) ++decimals;
  }
  for (; i < n; ++i)
    if (text[i] != ' ') return false;
  if (count == 0) {
    if (minus || decimals >= 0) return false;
    *value = 0;  // blank
    return true;
  }
  double v = double(digits);
  // "-12.50" arrives here as digits 1250 with 2 decimals, giving 12.5; the sign is put back
  // afterwards.
  if (decimals > 0) v /= kTens[decimals];
  *value = minus ? -v : v;
  return true;
}
}  // namespace

// Tries the cheap reader, then the strict one, then the longest usable beginning: "12abc" gives 12
// and "abc" gives 0. An overflowing number also gives 0.
double parse_number(std::string_view text) {
  double v = 0;
  if (plain_number(text, &v) || read_number(text, &v)) return v;
  // Stored text of another program may carry stray characters: read the
  // number it begins with, as xBase VAL() does.
  std::string s;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.' || ((c == '-' || c == '+') && s.empty())) s += c;
    else break;
  }
  v = std::strtod(s.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

// ---- dates ----------------------------------------------------------------

int64_t julian_day(std::string_view t) {
  if (t.size() < 8) return 0;
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (t[size_t(i)] < '0' || t[size_t(i)] > '9') return 0;
    v[i] = t[size_t(i)] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m < 1 || m > 12 || y < 1 || d < 1 || d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return 0;
  // Counts years from March, which puts the leap day at the end: January and February become
  // months 10 and 11 of the year before. 20000101 gives a = 1, yy = 6799, mm = 10 and day number
  // 2451545.
  int64_t a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// The reverse of julian_day, peeling off centuries, then years, then March-based months: 2451545
// leads to 20000101. Day numbers of zero or less and years beyond four digits give an empty text.
std::string date_of_julian(int64_t jd) {
  if (jd <= 0) return "";
  int64_t a = jd + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  int day = int(e - (153 * m + 2) / 5 + 1);
  int month = int(m + 3 - 12 * (m / 10));
  int64_t year = 100 * b + d - 4800 + m / 10;
  if (year < 0 || year > 9999) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", int(year), month, day);
  return buf;
}

// ---- field values ---------------------------------------------------------

namespace {
bool bit_set(const Layout& l, int bit, const uint8_t* record) {
  if (bit < 0 || l.nullflags_field < 0) return false;
  const Field& nf = l.fields[size_t(l.nullflags_field)];
  // A bit beyond the stored flag bytes counts as clear instead of reading into the next field. Bit
  // 9, for example, is bit 1 of the second byte.
  if (bit / 8 >= nf.width) return false;
  return (record[size_t(nf.offset + bit / 8)] >> (bit % 8)) & 1;
}
int64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return int64_t(v);
}
}  // namespace

double field_number(const Field& f, const uint8_t* record) {
  const uint8_t* p = record + f.offset;
  switch (f.type) {
    case 'N':
    case 'F': return parse_number(std::string_view(reinterpret_cast<const char*>(p), size_t(f.width)));
    // The cast to a signed type comes before the widening, so that negative integers keep their
    // sign.
    case 'I': return double(int32_t(le32(p)));
    // A stored 123400 stands for 12.34.
    case 'Y': return double(le64(p)) / 10000.0;
    case 'B': {
      double d;
      uint64_t bits = uint64_t(le64(p));
      std::memcpy(&d, &bits, 8);
      return std::isfinite(d) ? d : 0;
    }
  }
  return 0;
}

bool field_is_null(const Layout& l, int index, const uint8_t* record) {
  if (index < 0 || size_t(index) >= l.fields.size()) return false;
  return bit_set(l, l.null_bit[size_t(index)], record);
}

// Unlike field_is_null, this does not check index, so it must be a valid field number. It does not
// look at the null flag either; a caller that cares has to ask field_is_null.
std::string field_text(const Layout& l, int index, const uint8_t* record) {
  const Field& f = l.fields[size_t(index)];
  const char* p = reinterpret_cast<const char*>(record + f.offset);
  std::string_view raw(p, size_t(f.width));
  switch (f.type) {
    case 'C':
      return std::string(raw);
    case 'V':
    case 'Q': {
      size_t len = size_t(f.width);
      // With the bit set, the last byte of the field holds the length: "abc" in a V field of width
      // 10 has 3 there. The length is capped at width - 1 to keep that byte out of the text. With
      // the bit clear the value fills the whole width.
      if (bit_set(l, l.varlen_bit[size_t(index)], record)) len = std::min<size_t>(uint8_t(p[f.width - 1]), size_t(f.width - 1));
      return std::string(p, len);
    }
    case 'N':
    case 'F': {
      size_t b = 0, e = raw.size();
      while (b < e && raw[b] == ' ') ++b;
      while (e > b && raw[e - 1] == ' ') --e;
      // Returns the stored characters without parsing them, so the written decimals survive and so
      // does unreadable text.
      return std::string(raw.substr(b, e - b));
    }
    case 'D':
      if (raw.find_first_not_of(' ') == std::string_view::npos) return "";
      return std::string(raw);
    case 'L': {
      char c = upper(p[0]);
      if (c == 'T' || c == 'Y') return "T";
      if (c == 'F' || c == 'N') return "F";
      // A blank or any other letter means the value is not set, which differs from "F".
      return "";
    }
    case 'I':
      return std::to_string(int32_t(le32(record + f.offset)));
    case 'Y':
      return number_text(field_number(f, record), 4);
    case 'B':
      return number_text(field_number(f, record), f.decimals);
    case 'T': {
      uint32_t day = le32(record + f.offset);
      uint32_t ms = le32(record + f.offset + 4);
      std::string d = date_of_julian(day);
      if (d.empty()) return "";
      // Rounds to the nearest second: 3723600 ms becomes 3724 s, printed as 010204.
      uint32_t s = (ms + 500) / 1000;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%02u%02u%02u", (s / 3600) % 100, (s / 60) % 60, s % 60);
      return d + buf;
    }
  }
  // Reached by types with no case above, such as memo pointers and the null flags, whose bytes are
  // returned as stored.
  return std::string(raw);
}

Status memo_block(const Layout& l, const Field& f, const uint8_t* record, uint32_t* block) {
  const uint8_t* p = record + f.offset;
  *block = 0;
  if (f.width == 4) {
    *block = le32(p);
    return Status::Ok();
  }
  // Blanks and zero bytes may surround the digits but not split them: "        12" is block 12, "1
  // 2" is damaged, and an all-blank field is block 0, meaning no memo.
  uint64_t v = 0;
  bool any = false;
  for (int i = 0; i < f.width; ++i) {
    char c = char(p[i]);
    if (c == ' ' || c == '\0') {
      if (any) {
        // blanks after the digits: only blanks may follow
        for (int j = i; j < f.width; ++j)
          if (p[j] != ' ' && p[j] != 0) return Status(Code::corrupt, "memo pointer of field " + f.name + " is damaged");
        break;
      }
      continue;
    }
    if (c < '0' || c > '9') return Status(Code::corrupt, "memo pointer of field " + f.name + " is damaged");
    any = true;
    v = v * 10 + uint64_t(c - '0');
    // Checked after each digit, so v cannot overflow its 64 bits however wide the field is.
    if (v > 0xFFFFFFFFu) return Status(Code::corrupt, "memo pointer of field " + f.name + " is damaged");
  }
  *block = uint32_t(v);
  return Status::Ok();
}

void put_memo_block(const Layout& l, const Field& f, uint8_t* record, uint32_t block) {
  uint8_t* p = record + f.offset;
  if (f.width == 4) {
    put32(p, block);
    return;
  }
  std::memset(p, ' ', size_t(f.width));
  // No memo is written as all blanks, which memo_block reads back as 0.
  if (block == 0) return;
  std::string s = std::to_string(block);
  if (s.size() > size_t(f.width)) s = s.substr(s.size() - size_t(f.width));
  // Right-aligned over the blanks. The largest 32-bit block number has 10 digits, so it just fits
  // a pointer field of width 10.
  std::memcpy(p + f.width - int(s.size()), s.data(), s.size());
}

}  // namespace xbase::dbf
