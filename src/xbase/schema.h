// Field and tag descriptions of xBase tables.
//
// A table is created from an ordered list of FieldSpec rows (name, type
// letter, width, decimals) and a list of TagSpec rows. Names are stored in
// upper case, as xBase programs write them, and looked up without regard to
// case. Widths count bytes: text is CP949, a Hangul syllable takes two.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// Types the store writes: 'C' text, 'N' number, 'M' memo. Types it reads,
// shows and copies besides: D L I T Y B F G V Q (and W, '0' null flags).
struct FieldSpec {
  std::string name;  // any case; stored upper case, at most 10 characters
  char type = 'C';   // upper or lower case letter
  int width = 0;     // ignored for 'M' (the store uses 4 in new tables)
  int decimals = 0;
};

struct Field {
  std::string name;  // upper case as stored
  char type = 'C';   // upper case
  int width = 0;
  int decimals = 0;
  int offset = 0;     // from the record start; the deleted flag is byte 0
  uint8_t flags = 0;  // VFP field flags (0x01 system, 0x02 nullable, 0x04 binary)
};

struct TagSpec {
  std::string name;        // at most 10 characters
  std::string key;         // key expression, e.g. "id1+id2", "UPPER(name)"
  std::string for_expr;    // empty when the tag has no FOR condition
  bool descending = false;
  bool unique = false;
};

struct TagInfo {
  std::string name;  // upper case as stored in the tag directory
  std::string key;
  std::string for_expr;
  bool descending = false;
  bool unique = false;
  char key_type = 'C';  // 'C', 'N', 'D' or 'L'
  int key_length = 0;
};

// Case-insensitive comparison of ASCII names (field and tag names).
bool same_name(std::string_view a, std::string_view b);

}  // namespace xbase
