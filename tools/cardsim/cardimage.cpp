/*
 * Overlays printed text on a card's surface, describes the card as text, and writes and reads card
 * files. Surface lines stay in the terminal's bytes throughout; UTF-8 is made only for display and
 * for the comment lines of a saved file. A print is split into column cells, merged with the cells
 * already on the line, and joined back into bytes. Files carry block, lines and prints as hex, so
 * loading restores the bytes without going through the Korean text or repeating the overlay.
 */
#include "cardimage.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "bonuscard/block.h"
#include "bonuscard/johab.h"

namespace velmo::cardsim {
namespace {

std::string to_hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // char may be signed, and a byte from 0x80 up would then give a negative index into digits.
    const auto b = static_cast<unsigned char>(c);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nullopt for an odd length or a character that is no hex digit. Empty input is valid and
// gives empty bytes, so an empty line or block survives saving and loading.
std::optional<std::string> from_hex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// A character of the surface: its bytes, or empty for a blank column.
using Cells = std::vector<std::string>;

// Gives one cell per column, so that index i means the same column in old and new text. "A"
// followed by a two-column character becomes three cells: "A", its bytes, and the "\x01" mark.
Cells to_cells(const std::string& bytes) {
  Cells cells;
  for (const auto& ch : card::split_printed(bytes)) {
    if (ch.bytes == " ") {
      cells.emplace_back();
      continue;
    }
    cells.push_back(ch.bytes);
    for (int i = 1; i < ch.columns; ++i) cells.emplace_back("\x01");  // covered by the wide one
  }
  return cells;
}

// Reverses to_cells, except that blanks at the end of the line are dropped.
std::string from_cells(const Cells& cells) {
  std::string out;
  for (const auto& c : cells) {
    if (c == "\x01") continue;
    out += c.empty() ? std::string(" ") : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// Printing "  X" over "ABCD" leaves "ABXD", while prints keeps the new bytes unmerged. Line
// numbers are expected in 1..28, the ones surface_order walks and load_card accepts.
void CardImage::print(int line, const std::string& bytes) {
  prints.emplace_back(line, bytes);
  Cells now = to_cells(lines[line]);
  const Cells add = to_cells(bytes);
  // The line only grows; a shorter print leaves the old text beyond its end in place.
  if (now.size() < add.size()) now.resize(add.size());
  for (size_t i = 0; i < add.size(); ++i)
    if (!add[i].empty()) now[i] = add[i];
  // A wide character that lost one of its halves to the new text is gone.
  for (size_t i = 0; i < now.size(); ++i) {
    // A cell of two bytes is taken as a wide character; the mark and narrow characters have one.
    // Take two wide characters in columns 0-3 and print another over columns 1-2: the first loses
    // its mark, the second leaves a mark with no owner, and both cells are cleared, giving blank,
    // new character, blank.
    const bool wide = now[i].size() == 2;
    const bool covered_next = i + 1 < now.size() && now[i + 1] == "\x01";
    if (wide && !covered_next) now[i].clear();
    if (now[i] == "\x01" && (i == 0 || now[i - 1].size() != 2)) now[i].clear();
  }
  lines[line] = from_cells(now);
}

std::string CardImage::line_text(int line) const {
  const auto it = lines.find(line);
  return it == lines.end() ? std::string() : card::johab_to_utf8(it->second);
}

std::vector<std::string> CardImage::prints_at(int line) const {
  std::vector<std::string> out;
  for (const auto& [n, bytes] : prints)
    if (n == line) out.push_back(card::johab_to_utf8(bytes));
  return out;
}

const std::vector<int>& surface_order() {
  static const std::vector<int> order = [] {
    std::vector<int> o{28, 27, 26};
    for (int i = 1; i <= 25; ++i) o.push_back(i);
    return o;
  }();
  return order;
}

std::string describe(const CardImage& card) {
  std::ostringstream out;
  if (!card.block) {
    out << "block: none (blank card)\n";
  } else {
    // The block read back as the front desk reads it: as a read answer.
    const card::ReadAnswer a(std::string("\x02P0000", 6) + *card.block);
    // A field the answer does not yield is shown as "?", so a damaged block can still be
    // described.
    auto show = [](const std::optional<std::string>& s) { return s ? *s : std::string("?"); };
    out << "block: shop " << show(a.shop_first()) << " (" << show(a.shop_second()) << ") customer "
        << show(a.customer()) << " balance " << (a.balance() ? std::to_string(*a.balance()) : "?")
        << " card " << (a.card_number() ? std::to_string(*a.card_number()) : "?") << " lines "
        << (a.lines() ? (*a.lines() == card::closed_card_lines ? std::string("closed")
                                                               : std::to_string(*a.lines()))
                      : std::string("?"))
        << "\n";
  }
  for (int line : surface_order()) {
    if (!card.lines.count(line)) continue;
    char n[8];
    std::snprintf(n, sizeof n, "%02d", line);
    out << n << " | " << card.line_text(line) << "\n";
  }
  return out.str();
}

// Opening empties an existing file before anything is written. Surface and prints are both saved,
// because the merged line no longer tells which prints made it.
bool save_card(const CardImage& card, const std::string& path, std::string* error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  f << "velmo-card 1\n";
  f << "block " << (card.block ? to_hex(*card.block) : std::string("none")) << "\n";
  for (int line : surface_order()) {
    const auto it = card.lines.find(line);
    if (it == card.lines.end()) continue;
    f << "# " << line << ": " << card::johab_to_utf8(it->second) << "\n";
    f << "line " << line << " " << to_hex(it->second) << "\n";
  }
  for (const auto& [line, bytes] : card.prints) f << "print " << line << " " << to_hex(bytes) << "\n";
  // Pushes buffered output out first, so that a failed write shows in the stream's state tested
  // next.
  f.flush();
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

std::optional<CardImage> load_card(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  auto bad = [&](const std::string& why) -> std::optional<CardImage> {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  std::string line;
  // The match is exact and only "\n" ends a line, so a file with "\r\n" endings is refused.
  if (!std::getline(f, line) || line != "velmo-card 1") return bad("not a card file");
  CardImage card;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "block") {
      std::string hex;
      in >> hex;
      if (hex == "none") {
        card.block.reset();
        continue;
      }
      const auto bytes = from_hex(hex);
      if (!bytes) return bad("bad block");
      card.block = *bytes;
    } else if (what == "line" || what == "print") {
      // A missing or unreadable number leaves n at 0, which the range check refuses.
      int n = 0;
      std::string hex;
      in >> n >> hex;
      const auto bytes = from_hex(hex);
      if (n < 1 || n > 28 || !bytes) return bad("bad " + what + " item");
      // A repeated "line" item replaces the earlier one, while "print" items add up in file order.
      if (what == "line") card.lines[n] = *bytes;
      else card.prints.emplace_back(n, *bytes);
    } else {
      return bad("unknown item " + what);
    }
  }
  return card;
}

}  // namespace velmo::cardsim
