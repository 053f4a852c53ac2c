// Readers of the readable seed sources in data/ and the writers of the
// shipped tables made from them.
//
// The sources are UTF-8 text kept in the repository: tab-separated tables
// with a header line (menulist.tsv, expmoney.tsv, posddds.tsv) and the
// installation's config.ini. The readers turn them into rows in the form the
// tables hold them (CP949 text, numbers), and check every value against its
// field in the catalogue or its reader's capacity: a text wider than its
// field, a character code page 949 cannot hold, a code out of its range or a
// hierarchy that does not hang together is a problem, reported as
// "file:line: message", never cut or passed over. The build stops on any.
//
// hancode has no text source: its rows come from the platform's Johab
// converter (see johab.h) for every Hangul syllable of code page 949 and the
// Hangul letters of KS X 1001.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datastore/catalogue/catalogue.h"
#include "xbase/status.h"

namespace velmo::seedgen {

// One field's value of a seed row: text as CP949 bytes (not padded) or a number.
struct Cell {
  std::string field;
  bool is_number = false;
  std::string text;
  double number = 0;
};

struct SeedRow {
  int line = 0;  // line of the source it came from (0 for generated rows)
  std::vector<Cell> cells;
  const Cell* get(std::string_view field) const;
};

struct Seed {
  std::vector<SeedRow> rows;
  std::vector<std::string> problems;  // "file:line: message"
  bool ok() const { return problems.empty(); }
};

// UTF-8 to CP949. False when the UTF-8 is broken or a character has no
// CP949 form (nothing is replaced by '?').
bool to_cp949(std::string_view utf8, std::string* out);

// The `id` of a posddds row: province a (1-20), district b (1-40) and town c
// (1-999), each right-aligned with leading blanks; b = 0 and c = 0 mark the
// higher levels. A province: 2 blanks, a in 2, 3 blanks. A district: a in 2,
// 2 blanks, b in 2, 1 blank. A town: a in 2, b in 2, c in 3.
std::string posddds_id(int a, int b, int c);

// The stored schedule pattern (10 bytes CP949) of an expense category from
// its readable form: "" or "수시" (ten blanks), "매년 MM.DD", "매월 DD",
// "매주 X" with X one of 일 월 화 수 목 금 토, or a full date yyyy.mm.dd.
// False with *why set when the form is not one of these or names no real
// month, day or date.
bool schedule_ymd(std::string_view readable, std::string* ymd, std::string* why);

// The readers. `file` names the source in problems.
Seed read_menulist(std::string_view utf8, const std::string& file);
Seed read_expmoney(std::string_view utf8, const std::string& file);
Seed read_posddds(std::string_view utf8, const std::string& file);
// By catalogue table name: menulist, expmoney or posddds.
Seed read_source(std::string_view table, std::string_view utf8, const std::string& file);

// Rows of hancode: the CP949 bytes of each character in `han`, its Johab
// code as sixteen "0"/"1" in `code`, high bit first. Jamo A4A1-A4FE first,
// then the 11,172 syllables U+AC00-U+D7A3.
Seed hancode_rows();

// Creates <dir>/<def.name>.dbf afresh (with its tags) and appends the rows.
xbase::Status write_table(const catalogue::TableDef& def, const std::vector<SeedRow>& rows, const std::string& dir);

// config.ini: the UTF-8 source turned into the installed file, CP949 with
// CR LF line ends, comments left out. Sections and keys must be ones the
// system reads; each value must fit its reader's capacity in CP949 bytes.
std::string convert_ini(std::string_view utf8, const std::string& file, std::vector<std::string>* problems);

// A value of the UTF-8 INI source (trimmed), "" when absent.
std::string ini_value(std::string_view utf8, std::string_view section, std::string_view key);

// Longest value the system's readers take for a config.ini key, or -1 when
// the key is not one the system reads. Keys of per-workstation sections
// (named after a workstation) are not shipped and count as unknown.
int ini_capacity(std::string_view section, std::string_view key);

}  // namespace velmo::seedgen
