// Terminal codes through the platform's Johab converter.
//
// The card terminals print Korean in Johab, the same codes the shipped
// `hancode` table lists. The converter (iconv's "JOHAB" of glibc or GNU
// libiconv, code page 1361 on Windows; johab_posix.cpp, johab_windows.cpp)
// gives the codes without the table: the card-terminal simulator uses it to
// turn printed bytes back into readable Korean, and the tests use it as an
// independent source of the codes. The program itself always goes through
// the `hancode` table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bonuscard/termcode.h"

namespace velmo::card {

class JohabCodeTable final : public CodeTable {
 public:
  JohabCodeTable();
  ~JohabCodeTable() override;
  JohabCodeTable(const JohabCodeTable&) = delete;
  JohabCodeTable& operator=(const JohabCodeTable&) = delete;

  // False when the C library has no CP949 -> JOHAB conversion.
  bool available() const;
  std::optional<std::uint16_t> code_of(std::string_view character) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Printed terminal bytes back to UTF-8: printable ASCII as it is, a Johab
// character decoded, anything else (control bytes, CP949 bytes that were
// sent because the table lacked them, a torn character) as U+FFFD.
std::string johab_to_utf8(std::string_view terminal_bytes);

// One printed character as it sits on the surface: its bytes and how many
// print columns it takes (a Korean character two, everything else one).
struct PrintedChar {
  std::string bytes;
  int columns = 1;
};
// Splits terminal bytes into characters (a Johab lead byte 0x84..0xF9 with a
// following byte is one two-column character).
std::vector<PrintedChar> split_printed(std::string_view terminal_bytes);

// johab_to_utf8 over the converter of one side (johab_posix.cpp,
// johab_windows.cpp): `decode` gives the UTF-8 of one two-byte character,
// empty when the converter has none. What is no Korean character is
// treated here, alike on every platform.
std::string printed_to_utf8(std::string_view terminal_bytes,
                            const std::function<std::string(std::string_view)>& decode);

}  // namespace velmo::card
