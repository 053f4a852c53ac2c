#include "bonuscard/bonuscard.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace velmo::card {

CardTerminal::CardTerminal(CommPort& port, CodeTable& codes, Prompter& prompter, LinkTiming timing)
    : port_(port), codes_(codes), prompter_(prompter), timing_(timing) {}

CardTerminal::~CardTerminal() = default;

void CardTerminal::open(std::string_view value) {
  type_ = TerminalType::none;
  enabled_ = false;
  if (value.empty()) return;
  const char type = value[0];
  const long port = value.size() >= 3 ? leading_number(value.substr(2, 1)) : 0;
  const std::string settings(value.size() >= 5 ? value.substr(4) : std::string_view());
  if (port <= 0 || (type != '1' && type != '2')) return;
  type_ = type == '1' ? TerminalType::jst7500 : TerminalType::kb101s;

  const auto parsed = parse_port_settings(settings);
  if (!parsed) {
    // A setting the port cannot take is a set-up fault, not a terminal that
    // is switched off: say so in the log and leave the card functions off.
    qWarning("card terminal: \"BounusM/C\" value \"%.*s\": port settings \"%s\" are not "
             "baud,parity,data bits,stop bits (e.g. 9600,n,8,1); the terminal stays off",
             int(value.size()), value.data(), settings.c_str());
    type_ = TerminalType::none;
    return;
  }
  port_.commport = int(port);
  port_.settings = settings;
  // A port that does not open is reported in the log by the port; the
  // start-up check then finds the terminal silent and tells the user.
  port_.portopen();
  enabled_ = true;
  startup_check();
}

void CardTerminal::close() {
  if (enabled_) port_.portclose();
  enabled_ = false;
}

void CardTerminal::drop_stale_input() {
  if (port_.inbuffercount() > 0) port_.input1();
}

namespace {

using Clock = std::chrono::steady_clock;

// The wait after which a terminal counts as silent: `polls` pauses of
// `poll_ms`, and the time the bytes still have to spend on the line.
Clock::time_point deadline_after(int polls, int poll_ms, int wire_ms) {
  return Clock::now() + std::chrono::milliseconds(polls * poll_ms + wire_ms);
}

int ms_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return int(std::max<long long>(0, left));
}

}  // namespace

void CardTerminal::send(const Frame& frame) {
  port_.output(frame.head);
  if (!frame.data.empty()) {
    port_.datainit();
    for (char c : frame.data) port_.dataadd(static_cast<unsigned char>(c));
    port_.datasend();
    port_.output(frame.tail);
  }
  // The waits for the terminal start once the frame is on the line.
  port_.drain();
}

std::string CardTerminal::await_answer(int polls, int wire_ms) {
  const Clock::time_point deadline = deadline_after(polls, timing_.poll_ms, wire_ms);
  for (;;) {
    if (port_.inbuffercount() > 0) {
      port_.pause(timing_.settle_ms);
      std::string got = port_.input1();
      // At the line's speed the STX may come on its own, its status letter
      // a character time (or a busy moment) later: wait for it rather than
      // drop the answer's first byte as noise.
      while (got.size() == 1 && got[0] == STX) {
        port_.wait_for_bytes(port_.byte_gap_ms());
        if (port_.inbuffercount() == 0) break;
        got += port_.input1();
      }
      if (is_answer(got)) {
        // The rest of the answer may still be on the line.
        for (;;) {
          port_.wait_for_bytes(port_.byte_gap_ms());
          if (port_.inbuffercount() == 0) break;
          got += port_.input1();
        }
        return got;
      }
      // Anything else is noise on the line.
    }
    const int left = ms_left(deadline);
    if (left == 0) return failed_answer();
    port_.wait_for_bytes(std::min(left, timing_.poll_ms));
  }
}

std::string CardTerminal::jst7500(std::string_view command, std::string_view data) {
  drop_stale_input();
  const Frame frame = jst_frame(command, data);
  send(frame);
  // The frame's time on the line counts on top of the terminal's: a port
  // that cannot tell when its bytes have left (a pseudo-terminal) returns
  // from drain() at once.
  const Clock::time_point ack_deadline =
      deadline_after(ack_polls, timing_.poll_ms, port_.wire_ms(frame.bytes().size() + 1));
  bool acknowledged = false;
  while (!acknowledged) {
    if (port_.inbuffercount() > 0) {
      const std::string got = port_.input1();
      if (!got.empty() && got[0] == ACK) {
        port_.output(std::string(1, ENQ));
        port_.drain();
        acknowledged = true;
        break;
      }
    }
    const int left = ms_left(ack_deadline);
    if (left == 0) break;
    port_.wait_for_bytes(std::min(left, timing_.poll_ms));
  }
  if (!acknowledged) return failed_answer();
  port_.pause(timing_.after_send_ms);
  return await_answer(jst_is_print_command(command) ? print_answer_polls : answer_polls, port_.wire_ms(1));
}

std::string CardTerminal::kb101s(std::string_view command, std::string_view data) {
  drop_stale_input();
  const Frame frame = kb_frame(command, data);
  send(frame);
  port_.pause(timing_.after_send_ms);
  const std::string got = await_answer(kb_is_print_command(command) ? print_answer_polls : answer_polls,
                                       port_.wire_ms(frame.bytes().size()));
  return kb_unescape(got);
}

std::string CardTerminal::cardm(std::string_view command, std::string_view data) {
  if (!enabled_) return failed_answer();
  switch (type_) {
    case TerminalType::jst7500:
      return jst7500(command, data);
    case TerminalType::kb101s:
      if (const auto kb = translate_for_kb101s(command, data)) return kb101s(kb->command, kb->data);
      return failed_answer();
    case TerminalType::none:
      break;
  }
  return failed_answer();
}

std::string CardTerminal::hancode(std::string_view text) { return to_terminal_codes(text, codes_); }

void CardTerminal::startup_check() {
  if (!enabled_) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string answer;
    if (type_ == TerminalType::jst7500) answer = jst7500("C00");
    else if (type_ == TerminalType::kb101s) answer = kb101s("C00");
    if (is_success(answer)) return;
    prompter_.ask(messages::terminal_check());
  }
  enabled_ = false;
}

}  // namespace velmo::card
