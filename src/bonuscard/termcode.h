// Korean text in the card terminal's character codes.
//
// The system holds text in code page 949; the terminals print Korean in their
// own two-byte codes. to_terminal_codes() walks a CP949 text character by
// character: a double-byte character is looked up in a CodeTable and, when
// found, replaced by its two code bytes; a character the table does not know
// and every single-byte character pass unchanged. The result is exactly as
// long as the text.
//
// Two tables are provided: the shipped `hancode` table of the program folder
// (hancode_table.h, over the table store) and, where the C library has it,
// iconv's "JOHAB" conversion (johab.h), which gives the same codes and lets
// the simulator turn printed codes back into Korean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::card {

// A source of terminal codes for Korean characters.
class CodeTable {
 public:
  virtual ~CodeTable() = default;
  // `character` is one double-byte CP949 character (two bytes). Returns the
  // terminal's 16-bit code (first byte in the high half), or nullopt.
  virtual std::optional<std::uint16_t> code_of(std::string_view character) = 0;
};

// A lead byte of code page 949 (0x81..0xFE) begins a double-byte character.
inline bool is_cp949_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string to_terminal_codes(std::string_view cp949_text, CodeTable& table);

// The `code` field of a `hancode` row: sixteen characters "0" or "1", most
// significant bit first. nullopt for anything else (a damaged row), so the
// character goes out as its code-page bytes instead of as two stray bytes.
std::optional<std::uint16_t> parse_code_bits(std::string_view bits);

// A table that knows no character: text passes unchanged.
class NoCodeTable final : public CodeTable {
 public:
  std::optional<std::uint16_t> code_of(std::string_view) override { return std::nullopt; }
};

}  // namespace velmo::card
