#include "bonuscard/bonuscard.h"

#include <QtGlobal>

#include "bonuscard/block.h"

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

namespace {

// Where a terminal's answer begins in `bytes`: the first STX followed by "P"
// or "N", or an STX at the very end whose status letter is still on the
// line. Whatever comes before it (a stray ACK, a late byte of something
// else) is noise.
size_t answer_start(std::string_view bytes) {
  for (size_t i = bytes.find(STX); i != std::string_view::npos; i = bytes.find(STX, i + 1))
    if (i + 1 == bytes.size() || bytes[i + 1] == 'P' || bytes[i + 1] == 'N') return i;
  return std::string_view::npos;
}

// The length of the whole answer at the start of `got` once its ETX is in,
// 0 while it is not. A JST7500 read answer carries the card's block
// unescaped, so an ETX among the block's bytes does not end it; a KB101S
// escapes its data, so its first ETX is the end.
size_t answer_length(std::string_view got, TerminalType type) {
  if (type == TerminalType::jst7500 && begins_with(got, std::string_view("\x02P6000", 6))) {
    const size_t end = 6 + size_t(block_size);
    return got.size() > end && got[end] == ETX ? end + 1 : 0;
  }
  const size_t etx = got.find(ETX, 2);
  return etx == std::string_view::npos ? 0 : etx + 1;
}

// The longest answer a terminal gives (a JST7500 read: STX, status, block,
// ETX), for the time a begun answer may still take on the line.
constexpr size_t longest_answer = 1 + 5 + size_t(block_size) + 1;

}  // namespace

std::string CardTerminal::await_answer(int polls, int wire_ms) {
  Clock::time_point deadline = deadline_after(polls, timing_.poll_ms, wire_ms);
  std::string got;
  bool begun = false;
  for (;;) {
    // Taken before looking at the port, so that bytes that came while this
    // thread was kept from running (a busy computer) are still seen once
    // the deadline has passed.
    const int left = ms_left(deadline);
    if (port_.inbuffercount() > 0) {
      if (!begun) port_.pause(timing_.settle_ms);
      got += port_.input1();
      const size_t at = answer_start(got);
      if (at == std::string::npos) got.clear();
      else got.erase(0, at);
      if (!got.empty() && !begun) {
        // The terminal has begun to answer: the rest of the answer follows
        // at the line's speed, however long the computer is busy reading it.
        begun = true;
        deadline = std::max(deadline, deadline_after(polls, timing_.poll_ms, port_.wire_ms(longest_answer)));
      }
      if (const size_t length = answer_length(got, type_)) {
        got.resize(length);
        return got;
      }
      if (got.find(ETX, 2) != std::string::npos) {
        // An ETX that may belong to the data: the answer is whole once the
        // line has been quiet after it.
        port_.wait_for_bytes(port_.byte_gap_ms());
        if (port_.inbuffercount() == 0) return got;
        continue;
      }
      continue;
    }
    if (left == 0) return is_answer(got) ? got : failed_answer();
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
    // As in await_answer: the clock first, so that an ACK that came while
    // this thread was kept from running is still taken.
    const int left = ms_left(ack_deadline);
    if (port_.inbuffercount() > 0) {
      // A stray byte (the late end of something earlier) may come in the
      // same read as the ACK.
      const std::string got = port_.input1();
      if (got.find(ACK) != std::string::npos) {
        port_.output(std::string(1, ENQ));
        port_.drain();
        acknowledged = true;
        break;
      }
      continue;
    }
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
