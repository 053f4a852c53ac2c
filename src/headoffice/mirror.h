// How a table of the catalogue looks in the head office's database, and how
// one of its rows becomes a line of COPY data.
//
// One SQL table per catalogue table, named as in the catalogue. Its columns:
//   shop      text     the shop the row comes from   } together the key
//   recno     integer  the row's record number       }
//   deleted   boolean  the row's deleted mark
//   row_hash  bigint   the hash of the row's stored bytes (memos included)
// then one column per field, named as the field: text as UTF-8 with the
// trailing blanks of the fixed width removed, numbers as integer / bigint
// (no decimals) or numeric(width, decimals), memos as text. A field that
// holds a date (yyyy.mm.dd) or a date-time (yyyy.mm.dd hh:mm:ss) keeps its
// text and gets a second column <field>_date of type date or timestamp,
// NULL where the text is not a valid date.
//
// A number is read as the desk reads it (blank or unreadable text is 0), so
// sums in the database equal the desk's own sums.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"

namespace velmo::headoffice {

struct Column {
  enum class Kind { text, integer, bigint, numeric, memo, date, timestamp };
  std::string name;   // lower case
  Kind kind = Kind::text;
  std::string field;  // the table field it comes from
  int width = 0;
  int decimals = 0;
  std::string sql_type() const;
};

struct Mirror {
  std::string table;            // lower case, as in the catalogue
  std::vector<Column> columns;  // the field columns, after the four key columns
  bool has_memo = false;
};

Mirror mirror_of(const catalogue::TableDef& def);

// The names of the four columns every mirrored table starts with.
inline constexpr const char* kKeyColumns[] = {"shop", "recno", "deleted", "row_hash"};

// A hash of the row's stored bytes, and of its memos' texts.
uint64_t row_hash(std::string_view record, const std::vector<std::string>& memos);

// A text as COPY's text format wants it (backslash, tab, line ends escaped).
void append_copy_text(std::string& out, std::string_view utf8);

// The date of a yyyy.mm.dd text as yyyy-mm-dd, "" when it is not a valid
// date; likewise yyyy.mm.dd hh:mm:ss as "yyyy-mm-dd hh:mm:ss".
std::string iso_date(std::string_view text);
std::string iso_timestamp(std::string_view text);

// CP949 bytes as UTF-8; NUL bytes become blanks.
std::string utf8_of(std::string_view cp949);

// Reads the rows of one open table for its mirror: the field positions are
// looked up by name in the table file, so a file whose fields stand in
// another order or lack one of the catalogue's still maps (a missing field
// is NULL).
class RowReader {
 public:
  RowReader(const Mirror& mirror, std::shared_ptr<xbase::Table> table);

  // Moves to the row and reads its bytes (and memos); false when it cannot.
  bool load(uint32_t recno);
  uint64_t hash() const;
  bool deleted() const;
  // One COPY line: shop, recno, deleted, row_hash, then the columns.
  void append_copy_line(std::string& out, std::string_view shop_copy_text) const;

 private:
  const Mirror& mirror_;
  xbase::Cursor cursor_;
  std::vector<int> field_of_column_;  // index into the file's fields, -1 when missing
  std::vector<int> memo_slot_;        // per column: index into memos_, -1
  std::vector<std::string> memo_fields_;
  std::string record_;
  std::vector<std::string> memos_;
  uint32_t recno_ = 0;
  // Texts repeat (courses, designers, names): each distinct text is
  // converted once.
  std::string utf8_cached(std::string_view cp949) const;
  mutable std::unordered_map<std::string, std::string> utf8_;
};

}  // namespace velmo::headoffice
