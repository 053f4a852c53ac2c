/*
 * Builds the frames for both terminals, classifies answers by their first bytes and rewrites
 * JST7500 commands for the KB101S. For a KB101S the command passes translate_for_kb101s() first,
 * and kb_frame() then escapes the resulting data; a JST7500 command goes straight to jst_frame(),
 * which appends the check byte. The functions share no state, so the one order that matters is
 * translating before framing.
 */
#include "bonuscard/protocol.h"

#include <cstdio>

namespace velmo::card {

std::string failed_answer() { return std::string{STX, 'N'}; }

// The size test comes first, so an answer cut short is simply no match.
bool begins_with(std::string_view answer, std::string_view prefix) {
  return answer.size() >= prefix.size() && answer.substr(0, prefix.size()) == prefix;
}

bool is_success(std::string_view answer) { return begins_with(answer, std::string_view("\x02P", 2)); }

bool is_answer(std::string_view answer) {
  return is_success(answer) || begins_with(answer, std::string_view("\x02N", 2));
}

// STX is not part of the sum. For "C00" without data: 0x43 ^ 0x30 ^ 0x30 ^ 0x03 = 0x40.
std::uint8_t jst_check_byte(std::string_view command, std::string_view data) {
  std::uint8_t x = 0;
  for (char c : command) x ^= static_cast<std::uint8_t>(c);
  for (char c : data) x ^= static_cast<std::uint8_t>(c);
  return x ^ static_cast<std::uint8_t>(ETX);
}

Frame jst_frame(std::string_view command, std::string_view data) {
  const char check = static_cast<char>(jst_check_byte(command, data));
  Frame f;
  f.head.push_back(STX);
  f.head.append(command);
  // Without data, ETX and the check byte join the head and the frame is one write: "C00" becomes
  // 02 43 30 30 03 40.
  if (data.empty()) {
    f.head.push_back(ETX);
    f.head.push_back(check);
  } else {
    f.data.assign(data);
    f.tail = {ETX, check};
  }
  return f;
}

// Swaps byte for byte, so the length stays the same and the result holds no STX or ETX that could
// be taken for a frame mark: 41 03 42 becomes 41 67 42.
std::string kb_escape(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (char c : data) {
    switch (c) {
      case '\x02': out.push_back('\x66'); break;
      case '\x03': out.push_back('\x67'); break;
      case '\x0F': out.push_back('\x73'); break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string kb_unescape(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    switch (c) {
      case '\x66': out.push_back('\x02'); break;
      case '\x67': out.push_back('\x03'); break;
      case '\x73': out.push_back('\x0F'); break;
      default: out.push_back(c);
    }
  }
  return out;
}

Frame kb_frame(std::string_view command, std::string_view data) {
  Frame f;
  f.head.push_back(STX);
  f.head.append(command);
  if (data.empty()) {
    f.head.push_back(ETX);
  } else {
    f.data = kb_escape(data);
    f.tail = {ETX};
  }
  return f;
}

// Stops at the first character that is not a digit, so "12ab" gives 12 and "-" gives 0.
long leading_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return negative ? -value : value;
}

bool jst_is_print_command(std::string_view command) { return begins_with(command, "C8"); }
bool kb_is_print_command(std::string_view command) { return begins_with(command, "C5"); }

// Expects an untranslated command. The two command sets overlap, so a second pass would change the
// meaning: "C60" becomes "C30", which would then become "C20".
std::optional<KbCommand> translate_for_kb101s(std::string_view command, std::string_view data) {
  auto same = [&](const char* to) { return KbCommand{to, std::string(data)}; };
  if (begins_with(command, "C00")) return same("C00");
  if (begins_with(command, "C03")) return same("C70");
  if (begins_with(command, "C10")) return same("C10");
  if (begins_with(command, "C20")) return same("C31");
  if (begins_with(command, "C30")) return same("C20");
  if (begins_with(command, "C60")) return same("C30");
  if (begins_with(command, "C70")) return KbCommand{"C40", std::string(data.substr(0, 30))};
  // The re-issue line, whether its line number is in the command or in the data.
  const std::string joined = std::string(command) + std::string(data);
  // Must stand before the "C80" case, which also matches this line and would turn its 28 into row
  // 29 instead of 00.
  if (begins_with(joined, "C8028")) return KbCommand{std::string("C5000\x1E" "05"), std::string(data)};
  if (begins_with(command, "C80")) {
    // The row is the first two data characters read as a number, plus one:
    // ledger line n becomes row n + 1. Whatever digits follow "C80" in the
    // command are not looked at, so the header "C8026", whose text begins
    // with two blanks, lands on row 01 without those blanks.
    const long row = leading_number(data.substr(0, 2)) + 1;
    // Data "05abc" gives row 6, so the command becomes "C5006", 0x1E, "05" and the data "abc".
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02ld", row);
    std::string kb = "C50";
    kb += digits;
    // The literal is split because a hex escape takes every hex digit after it; unsplit, "05"
    // would become part of the escape.
    kb += "\x1E" "05";
    // substr(2) throws on a text shorter than two bytes, hence the size test.
    return KbCommand{kb, std::string(data.size() > 2 ? data.substr(2) : std::string_view())};
  }
  if (begins_with(command, "C8128")) return KbCommand{std::string("C5000\x1F" "03"), std::string(data)};
  return std::nullopt;
}

}  // namespace velmo::card
