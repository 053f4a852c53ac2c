// The card terminal operations of the main screen.
//
// The main screen `hall1` holds one CardTerminal for its whole life; the
// checkout, the menu commands of "보너스카드기" and the card routines use it
// through the main screen. It owns nothing but the enabled flag: the serial
// port (CommPort), the Korean code table and the Prompter are the screen's.
//
//   open(value)     the "BounusM/C" value of this workstation: type, port and
//                   port settings ("1,2,9600,n,8,1"); opens the port and runs
//                   the start-up check. An empty value means no terminal.
//   cardm(c, d)     the one exchange everything else uses: JST7500 command
//                   codes, translated for a KB101S.
//   hancode(text)   CP949 text in the terminal's character codes.
//   startup_check() "C00" up to three times, a self-closing message after
//                   each failure; three failures disable the terminal until
//                   the main screen is opened again.
//   jst7500 / kb101s  the exchanges of the two models.
//
// Every exchange returns an answer beginning with STX "P" or STX "N"; it is
// STX "N" when the terminal gave nothing usable within its poll limits
// (ACK 10 polls, answer 60 polls, print commands 400 polls, each a pause of
// `poll_ms`). The waits start once the frame has left the port (drained),
// and each also allows the time its bytes take on the line at the port's
// speed (a 57-byte print frame takes 59 ms at 9600 baud), so a terminal at
// its real line speed is never taken for a silent one. Exchanges block the
// calling thread for at most those limits. Bytes left over from an
// earlier exchange are dropped before a command is sent, so a late answer
// is never taken for the answer of the next command. A received answer is
// taken in full: after its first bytes (an STX alone waits for the next),
// bytes keep being collected until the line stays quiet for a few character
// times, at least 16 ms.
#pragma once

#include <string>
#include <string_view>

#include "bonuscard/commport.h"
#include "bonuscard/prompt.h"
#include "bonuscard/protocol.h"
#include "bonuscard/termcode.h"

namespace velmo::card {

enum class TerminalType { none, jst7500, kb101s };

// The waits of an exchange. The defaults are the terminals' own; `poll_ms`
// is the wait between two polls, which comes back early when bytes arrive,
// so a longer one only stretches the time a silent terminal takes.
struct LinkTiming {
  int poll_ms = 1;
  int settle_ms = 2;      // after the first answer bytes are seen
  int after_send_ms = 5;  // between sending (and ENQ) and the answer polls
};

inline constexpr int ack_polls = 10;
inline constexpr int answer_polls = 60;
inline constexpr int print_answer_polls = 400;

class CardTerminal {
 public:
  CardTerminal(CommPort& port, CodeTable& codes, Prompter& prompter, LinkTiming timing = {});
  ~CardTerminal();
  CardTerminal(const CardTerminal&) = delete;
  CardTerminal& operator=(const CardTerminal&) = delete;

  // The main screen's opening: reads the setting, opens the port and runs
  // the start-up check. A type other than "1" or "2", or port 0, means no
  // terminal: no port is opened and nothing is shown.
  void open(std::string_view bounusmc);
  // The main screen's closing: closes the port when the terminal is enabled.
  void close();

  bool enabled() const { return enabled_; }
  TerminalType type() const { return type_; }

  std::string jst7500(std::string_view command, std::string_view data = {});
  std::string kb101s(std::string_view command, std::string_view data = {});
  // STX "N" without sending when the terminal is not enabled, for a command
  // the configured model is never sent, or with no terminal type.
  std::string cardm(std::string_view command, std::string_view data = {});
  std::string hancode(std::string_view cp949_text);
  void startup_check();

  // The bytes the terminal sent by itself (the KB101S reports an inserted
  // card so); nothing is sent.
  std::string input1() { return port_.input1(); }

  CommPort& port() { return port_; }
  Prompter& prompter() { return prompter_; }

 private:
  void drop_stale_input();
  void send(const Frame& frame);
  std::string await_answer(int polls, int wire_ms);

  CommPort& port_;
  CodeTable& codes_;
  Prompter& prompter_;
  LinkTiming timing_;
  TerminalType type_ = TerminalType::none;
  bool enabled_ = false;
};

}  // namespace velmo::card
