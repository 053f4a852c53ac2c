// Terminal codes from the shipped `hancode` table.
//
// One row per Korean character: the character (two CP949 bytes) is the key
// of tag `hancode`, and `code` holds the terminal's 16-bit code as sixteen
// "0"/"1" characters, most significant bit first. The table is shipped with
// the installation and never changes while the program runs, so codes are
// remembered once looked up. A row whose key is not exactly the character
// (a longer key that merely begins with it) is not taken.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "bonuscard/termcode.h"
#include "xbase/table.h"

namespace velmo::card {

class HancodeTable final : public CodeTable {
 public:
  // `cursor` is over `hancode`; its order is set to tag `hancode` and its
  // current row moves with every look-up.
  explicit HancodeTable(xbase::Cursor& cursor);

  std::optional<std::uint16_t> code_of(std::string_view character) override;

 private:
  xbase::Cursor& cursor_;
  bool ordered_ = false;
  std::map<std::uint16_t, std::optional<std::uint16_t>> known_;
};

}  // namespace velmo::card
