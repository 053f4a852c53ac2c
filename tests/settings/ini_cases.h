// One table of INI cases, run through the Windows private-profile functions
// (ini_probe_windows.cpp, under Wine) and through velmo::ini
// (ini_compare_test.cpp). Plain C++, so both builds take it.
//
// Each case lays out one file (or none), does one read or one write on it and
// reports one line:
//   read:  NAME: LENGTH "VALUE"
//   write: NAME: RESULT "FILE BYTES AFTERWARDS"   (<missing> without a file)
// with bytes outside printable ASCII as \xNN and \r, \n, \t, \\, \" escaped.
// The Windows lines are kept in ini_windows_results.txt; the probe checks
// that Wine still gives them and the comparison test holds velmo::ini to
// them, case by case.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace inicases {

enum class Op { read, write };

struct Case {
  const char* name;
  const char* file;  // the file's bytes before the operation; nullptr: no file
  Op op;
  const char* section;
  const char* key;
  const char* value;  // write: the new value
  int capacity;       // read: the buffer size given
};

// CP949 bytes: 홍길동 C8AB B1E6 B5BF, 가나다 B0A1 B3AA B4D9, 똠 8C63 (second
// byte an ASCII 'c'), 8C43 (second byte 'C').
inline constexpr Case kCases[] = {
    // Absent: no file, no section, no key, an empty value.
    {"read_missing_file", nullptr, Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_missing_section", "[Other]\r\nID=1\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_missing_key", "[ThisShop]\r\nName1=x\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_empty_value", "[ThisShop]\r\nID=\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_key_of_next_section", "[ThisShop]\r\n[Other]\r\nID=1\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    // Case of section and key names.
    {"read_case_section", "[thisshop]\r\nID=123\r\n", Op::read, "THISSHOP", "ID", nullptr, 10},
    {"read_case_key", "[ThisShop]\r\nid=123\r\n", Op::read, "ThisShop", "Id", nullptr, 10},
    {"read_case_korean_second_byte", "[Designer]\r\n\x8C\x43=kim\r\n", Op::read, "Designer", "\x8C\x63", nullptr, 11},
    {"read_korean_key", "[Designer]\r\n\xC8\xAB\xB1\xE6\xB5\xBF=kim\r\n", Op::read, "Designer",
     "\xC8\xAB\xB1\xE6\xB5\xBF", nullptr, 11},
    // Blanks around names and values.
    {"read_blanks_around_names", "[ ThisShop ]\r\n  ID   =123\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_blanks_in_asked_names", "[ThisShop]\r\nID=123\r\n", Op::read, " ThisShop ", " ID ", nullptr, 10},
    {"read_blanks_around_value", "[ThisShop]\r\nID=   12 3  \r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_tab_around_value", "[ThisShop]\r\nID=\t123\t\r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    {"read_blanks_only", "[ThisShop]\r\nID=    \r\n", Op::read, "ThisShop", "ID", nullptr, 10},
    // Quotes.
    {"read_double_quotes", "[S]\r\nK=\"a b \"\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_single_quotes", "[S]\r\nK='a b '\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_quotes_blanks_outside", "[S]\r\nK=  \" a \"  \r\n", Op::read, "S", "K", nullptr, 20},
    {"read_unmatched_quotes", "[S]\r\nK=\"abc'\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_lone_quote", "[S]\r\nK=\"\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_quote_inside", "[S]\r\nK=a\"b\"\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_quotes_cut_by_capacity", "[S]\r\nK=\"abcdef\"\r\n", Op::read, "S", "K", nullptr, 4},
    // Duplicate sections and keys.
    {"read_duplicate_key", "[S]\r\nK=first\r\nK=second\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_duplicate_section_first", "[S]\r\nK=first\r\n[T]\r\n[S]\r\nK=second\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_duplicate_section_only_second", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nK=second\r\n", Op::read, "S", "K", nullptr,
     20},
    // Values longer than the buffer.
    {"read_longer_than_capacity", "[CourseMenu]\r\n0=abcdefghijklmnopqrstuvwxyz0123\r\n", Op::read, "CourseMenu", "0",
     nullptr, 25},
    {"read_exactly_capacity_less_one", "[S]\r\nK=abcd\r\n", Op::read, "S", "K", nullptr, 5},
    {"read_capacity_one", "[S]\r\nK=abcd\r\n", Op::read, "S", "K", nullptr, 1},
    {"read_cut_inside_syllable", "[S]\r\nK=a\xB0\xA1\xB3\xAA\r\n", Op::read, "S", "K", nullptr, 5},
    // Comments and lines without "=".
    {"read_comment_line", "[S]\r\n;K=1\r\nK=2\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_commented_key_only", "[S]\r\n;K=1\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_semicolon_after_value", "[S]\r\nK=1 ; note\r\n", Op::read, "S", "K", nullptr, 20},
    {"read_hash_line", "[S]\r\n#K=1\r\n", Op::read, "S", "#K", nullptr, 10},
    {"read_line_without_equals", "[S]\r\nK\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_equals_in_value", "[S]\r\nK=a=b\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_text_after_section_bracket", "[S] extra\r\nK=1\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_section_without_bracket", "[S\r\nK=1\r\n", Op::read, "S", "K", nullptr, 10},
    {"read_key_before_any_section", "K=1\r\n[S]\r\n", Op::read, "", "K", nullptr, 10},
    // Line ends.
    {"read_lf_file", "[S]\nA=1\nK=2\n", Op::read, "S", "K", nullptr, 10},
    {"read_no_final_line_end", "[S]\r\nK=2", Op::read, "S", "K", nullptr, 10},
    {"read_cr_only_file", "[S]\rK=2\r", Op::read, "S", "K", nullptr, 10},
    {"read_utf8_mark", "\xEF\xBB\xBF[S]\r\nK=2\r\n", Op::read, "S", "K", nullptr, 10},
    // CP949 text.
    {"read_cp949_value", "[ThisShop]\r\nName1=\xC8\xAB\xB1\xE6\xB5\xBF \xB0\xA1\xB3\xAA\xB4\xD9\r\n", Op::read, "ThisShop",
     "Name1", nullptr, 31},
    {"read_cp949_section", "[\xB0\xA1\xB3\xAA]\r\nK=1\r\n", Op::read, "\xB0\xA1\xB3\xAA", "K", nullptr, 10},

    // Writes that create the file, the section, the key.
    {"write_creates_file", nullptr, Op::write, "ThisShop", "ID", "42", 0},
    {"write_creates_section", "[Other]\r\nA=1\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_creates_section_after_blank_line", "[Other]\r\nA=1\r\n\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_creates_section_no_final_line_end", "[Other]\r\nA=1", Op::write, "ThisShop", "ID", "42", 0},
    {"write_creates_key", "[ThisShop]\r\nName1=x\r\n[Other]\r\nA=1\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_creates_key_before_blank_line", "[ThisShop]\r\nName1=x\r\n\r\n[Other]\r\nA=1\r\n", Op::write, "ThisShop",
     "ID", "42", 0},
    {"write_creates_key_in_empty_section", "[ThisShop]\r\n[Other]\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_replaces_value", "[ThisShop]\r\nID=1\r\nName1=x\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_keeps_case_of_key", "[thisshop]\r\nid=1\r\n", Op::write, "ThisShop", "ID", "42", 0},
    {"write_keeps_blanks_of_other_lines", "[S]\r\n  A = 1 \r\nK=1\r\n", Op::write, "S", "K", "2", 0},
    {"write_over_blanks_around_key", "[S]\r\n  K  =  1  \r\n", Op::write, "S", "K", "2", 0},
    {"write_keeps_comments", "; shop\r\n[S]\r\n; key\r\nK=1\r\n", Op::write, "S", "K", "2", 0},
    {"write_duplicate_key_first", "[S]\r\nK=first\r\nK=second\r\n", Op::write, "S", "K", "new", 0},
    {"write_duplicate_section", "[S]\r\nA=1\r\n[T]\r\n[S]\r\nK=old\r\n", Op::write, "S", "K", "new", 0},
    {"write_lf_file_new_key", "[S]\nA=1\n", Op::write, "S", "K", "2", 0},
    {"write_lf_file_new_section", "[S]\nA=1\n", Op::write, "T", "K", "2", 0},
    {"write_cp949_value", "[Designer]\r\n", Op::write, "Designer", "\xC8\xAB\xB1\xE6\xB5\xBF", "\xB0\xA1\xB3\xAA", 0},
    {"write_value_with_blanks", "[S]\r\n", Op::write, "S", "K", "  a b  ", 0},
    {"write_value_with_quotes", "[S]\r\n", Op::write, "S", "K", "\"a\"", 0},
    {"write_empty_value", "[S]\r\nK=1\r\n", Op::write, "S", "K", "", 0},
    {"write_same_value", "[S]\r\nK=1\r\n", Op::write, "S", "K", "1", 0},
    {"write_blanks_around_names", "[S]\r\n", Op::write, " S ", " K ", "1", 0},
};

// The report line's quoted part.
inline std::string escaped(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    char buf[8];
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c >= 0x20 && c < 0x7F) out += char(c);
    else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

inline std::string read_line(const Case& c, long length, std::string_view value) {
  return std::string(c.name) + ": " + std::to_string(length) + " " + escaped(value);
}

inline std::string write_line(const Case& c, bool result, const std::string* file_after) {
  return std::string(c.name) + ": " + (result ? "1" : "0") + " " + (file_after ? escaped(*file_after) : "<missing>");
}

}  // namespace inicases
