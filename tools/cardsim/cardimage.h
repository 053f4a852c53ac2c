// A bonus card as the simulator holds it: the data block and the surface.
//
// The surface has the JST7500's print lines 1..28: ledger lines 1..25, the
// column header on 26 and the card-number and re-issue lines together on 28
// (a KB101S's rows 00..26 land on the same lines). Printing lays the text
// over what the line already shows, blanks letting the old text through, so
// the card-number line and the re-issue line share line 28 as on a real
// card. Every print is also kept in order.
//
// Card files (save/insert) are plain text, one item a line:
//   velmo-card 1
//   block <hex bytes> | block none
//   line <n> <hex bytes>          the surface, terminal codes as printed
//   print <n> <hex bytes>         the prints in the order they came
// plus "#" comment lines with the Korean text, which loading skips.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmo::cardsim {

struct CardImage {
  std::optional<std::string> block;  // nullopt: a blank card without a data block
  std::map<int, std::string> lines;  // line number -> terminal bytes on the surface
  std::vector<std::pair<int, std::string>> prints;

  void print(int line, const std::string& terminal_bytes);
  // The surface line as UTF-8 (empty when nothing was printed there).
  std::string line_text(int line) const;
  // The printed text of every print at `line`, as UTF-8, in order.
  std::vector<std::string> prints_at(int line) const;
};

// The surface lines in the order they appear on the card: 28, 27, 26, 1..25.
const std::vector<int>& surface_order();

// The card as text for the console: what the block says and each printed
// line, Korean decoded from the terminal's codes.
std::string describe(const CardImage& card);

bool save_card(const CardImage& card, const std::string& path, std::string* error);
std::optional<CardImage> load_card(const std::string& path, std::string* error);

}  // namespace velmo::cardsim
