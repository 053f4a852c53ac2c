/*
 * Looks up terminal codes through an ordered cursor and remembers each result, so a character is
 * sought in the table at most once.
 */
#include "bonuscard/hancode_table.h"

#include <QtGlobal>

namespace velmo::card {

HancodeTable::HancodeTable(xbase::Cursor& cursor) : cursor_(cursor) {
  const xbase::Status s = cursor_.set_order("hancode");
  ordered_ = s.ok();
  if (!ordered_) qWarning("card terminal: table hancode has no tag hancode (%s)", s.to_string().c_str());
}

std::optional<std::uint16_t> HancodeTable::code_of(std::string_view character) {
  if (character.size() != 2 || !ordered_) return std::nullopt;
  // First byte high: 0xB0 0xA1 becomes 0xB0A1.
  const auto id = static_cast<std::uint16_t>((static_cast<unsigned char>(character[0]) << 8) |
                                             static_cast<unsigned char>(character[1]));
  if (const auto it = known_.find(id); it != known_.end()) return it->second;

  std::optional<std::uint16_t> code;
  if (cursor_.seek(character).ok() && cursor_.found()) {
    const std::string key = cursor_.key();
    // Only blanks may follow the two bytes, as padding of the key.
    const bool exact = key.compare(0, 2, character) == 0 &&
                       key.find_first_not_of(' ', 2) == std::string::npos;
    if (exact) code = parse_code_bits(cursor_.text("code"));
  }
  // Misses are stored as well, as nullopt, which spares a second seek.
  known_.emplace(id, code);
  return code;
}

}  // namespace velmo::card
