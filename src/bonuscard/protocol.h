// Wire frames of the two card terminal models, as pure functions over bytes.
//
// The front desk speaks one command set, the JST7500's ("C00", "C10", "C60",
// "C70", "C80", "C81" ...). A JST7500 frame is STX + command + data + ETX +
// check byte (the XOR of command, data and ETX) and is answered after an
// ACK/ENQ handshake. A KB101S frame is STX + command + escaped data + ETX,
// without check byte or handshake; its commands differ and are produced by
// translate_for_kb101s(). Nothing here touches a port or a clock: the
// exchanges that send these frames live in bonuscard.h.
//
// Every answer the front desk sees is a byte string beginning with STX and
// "P" (success) or "N" (failure); failed_answer() is what an exchange returns
// when the terminal said nothing usable in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::card {

inline constexpr char STX = '\x02';
inline constexpr char ETX = '\x03';
inline constexpr char ENQ = '\x05';
inline constexpr char ACK = '\x06';
inline constexpr char NAK = '\x15';

// STX "N": the answer of an exchange that got nothing usable.
std::string failed_answer();

// True when the answer begins with STX "P".
bool is_success(std::string_view answer);
// True when it begins with STX "P" or STX "N" (an answer at all).
bool is_answer(std::string_view answer);
// True when `answer` begins with `prefix` (answers are tested by their start).
bool begins_with(std::string_view answer, std::string_view prefix);

// A frame as it goes on the wire, in the three writes the exchanges make:
// `head` first, then `data` through the port's byte buffer, then `tail`.
// A frame without data is a single write: everything is in `head`.
struct Frame {
  std::string head;
  std::string data;
  std::string tail;
  std::string bytes() const { return head + data + tail; }
};

// JST7500 check byte: XOR of every byte of command, data and ETX.
std::uint8_t jst_check_byte(std::string_view command, std::string_view data);
Frame jst_frame(std::string_view command, std::string_view data);

// KB101S data escaping: 0x02 -> 0x66, 0x03 -> 0x67, 0x0F -> 0x73; every other
// byte (0x66, 0x67 and 0x73 included) goes out as it is. Un-escaping maps the
// three substitutes back and is applied to whole answers.
std::string kb_escape(std::string_view data);
std::string kb_unescape(std::string_view bytes);
// Command bytes are never escaped; the data is.
Frame kb_frame(std::string_view command, std::string_view data);

// A JST7500 command and data translated for the KB101S.
struct KbCommand {
  std::string command;
  std::string data;
};
// The translation table of the front desk's commands; nullopt for a command
// the KB101S is never sent (the exchange then answers failed_answer()).
std::optional<KbCommand> translate_for_kb101s(std::string_view command, std::string_view data);

// Print commands wait longer for their answer than the others.
bool jst_is_print_command(std::string_view command);  // begins with "C8"
bool kb_is_print_command(std::string_view command);   // begins with "C5"

// The numeric value of the leading number of a text, as the terminal
// commands read their line numbers: leading blanks skipped, then an optional
// sign and digits; 0 when there is no number ("  " -> 0, "05" -> 5).
long leading_number(std::string_view text);

}  // namespace velmo::card
