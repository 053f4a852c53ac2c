// The .dbf table file: header, field descriptors and the stored form of
// field values.
//
// parse_layout() turns the header bytes of any table this store reads
// (versions 0x03, 0x83, 0xF5, 0x30, 0x31, 0x32) into a Layout, or explains
// with Code::corrupt why the bytes cannot be a table. build_header() writes
// the header of a new free table (version 0x30, code page mark of 949). The
// value helpers convert between the stored bytes of a field and numbers,
// dates and text, with the rounding and fit rules of the format.
// The layout is written down in doc/dbf_fpt_format.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema.h"
#include "status.h"

namespace xbase::dbf {

inline constexpr uint8_t kCodePage949 = 0x79;
inline constexpr uint8_t kFlagCdx = 0x01;
inline constexpr uint8_t kFlagMemo = 0x02;
inline constexpr size_t kBacklinkSize = 263;

enum class MemoKind { none, fpt, dbt };

struct Layout {
  uint8_t version = 0x30;
  uint8_t yy = 0, mm = 0, dd = 0;  // date of last update as stored
  uint32_t header_count = 0;       // record count at offset 4
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t flags = 0;     // byte 28
  uint8_t codepage = 0;  // byte 29
  std::vector<Field> fields;
  // Per field: bit number in _NullFlags of its null flag and of its
  // "shorter than the width" flag (V, Q), -1 when it has none.
  std::vector<int> null_bit;
  std::vector<int> varlen_bit;
  int nullflags_field = -1;  // index of the _NullFlags system field
  bool has_memo_fields = false;
  MemoKind memo_kind = MemoKind::none;
  bool binary_memo_pointers = false;  // 4-byte integer (VFP) or 10 ASCII digits

  bool vfp() const { return version == 0x30 || version == 0x31 || version == 0x32; }
  int field_index(std::string_view name) const;
};

// True for the version bytes whose tables this store reads.
bool known_version(uint8_t v);

// head: at least the first 32 bytes; when header_length is larger, all of it.
// Returns the header length needed when head is too short (check *need).
Status parse_layout(const std::string& name, const uint8_t* head, size_t n, Layout* out,
                    size_t* need);
// Checks the record count and lengths against the file size.
Status check_size(const std::string& name, const Layout& layout, uint64_t file_size);
// Rows in a file of this size (rounded down: a cut-off last row is not one).
uint32_t rows_in(const Layout& layout, uint64_t file_size);

// A Layout for a new table from a field list; Code::invalid_argument for a
// bad list (unknown type, width out of range, duplicate or bad name). The
// system's tables are made of C, N and M fields; D L F I T Y B G V Q are
// taken too, for copies of tables made by other programs.
Status layout_for_new(const std::vector<FieldSpec>& specs, Layout* out);
// Header bytes (descriptors, terminator and backlink included).
std::string build_header(const Layout& layout);
// Bytes 1..7 of the header: today's date and the record count.
void stamp(uint8_t out[7], uint32_t count);

// ---- values -------------------------------------------------------------

// Decimal text of value for an N or F field of this width and decimals:
// right-aligned, rounded half away from zero at the last decimal.
// Code::invalid_argument when it does not fit.
Result<std::string> format_number(double value, int width, int decimals);
// The number with exactly `decimals` decimals, no padding (the dump form).
std::string number_text(double value, int decimals);
// Value of stored numeric text (blank or unreadable is 0).
double parse_number(std::string_view text);
// Strict: the whole text (blanks around allowed) is a decimal number.
bool read_number(std::string_view text, double* value);

// Julian day number of a date given as YYYYMMDD (0 for blank or bad).
int64_t julian_day(std::string_view yyyymmdd);
std::string date_of_julian(int64_t jd);  // YYYYMMDD

// Numeric value of a field of any numeric type (N F I Y B), 0 otherwise.
double field_number(const Field& f, const uint8_t* record);
// Text form of a field of any type except memos (see Cursor::text).
std::string field_text(const Layout& layout, int index, const uint8_t* record);
// Whether the field's null flag is set.
bool field_is_null(const Layout& layout, int index, const uint8_t* record);

// Memo block number stored in the field (0 = none); Code::corrupt when the
// stored pointer is not a number.
Status memo_block(const Layout& layout, const Field& f, const uint8_t* record, uint32_t* block);
void put_memo_block(const Layout& layout, const Field& f, uint8_t* record, uint32_t block);

// The field type letters this store knows.
bool known_type(char t);
bool is_memo_type(char t);     // M G P (and W, blob)
bool is_numeric_type(char t);  // N F I Y B

}  // namespace xbase::dbf
