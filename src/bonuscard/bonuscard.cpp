#include "bonuscard/bonuscard.h"

#include <QtGlobal>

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

void CardTerminal::send(const Frame& frame) {
  port_.output(frame.head);
  if (frame.data.empty()) return;
  port_.datainit();
  for (char c : frame.data) port_.dataadd(static_cast<unsigned char>(c));
  port_.datasend();
  port_.output(frame.tail);
}

std::string CardTerminal::await_answer(int polls) {
  for (int i = 0; i < polls; ++i) {
    if (port_.inbuffercount() > 0) {
      port_.pause(timing_.settle_ms);
      std::string got = port_.input1();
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
    port_.wait_for_bytes(timing_.poll_ms);
  }
  return failed_answer();
}

std::string CardTerminal::jst7500(std::string_view command, std::string_view data) {
  drop_stale_input();
  send(jst_frame(command, data));
  bool acknowledged = false;
  for (int i = 0; i < ack_polls && !acknowledged; ++i) {
    if (port_.inbuffercount() > 0) {
      const std::string got = port_.input1();
      if (!got.empty() && got[0] == ACK) {
        port_.output(std::string(1, ENQ));
        acknowledged = true;
        break;
      }
    }
    port_.wait_for_bytes(timing_.poll_ms);
  }
  if (!acknowledged) return failed_answer();
  port_.pause(timing_.after_send_ms);
  return await_answer(jst_is_print_command(command) ? print_answer_polls : answer_polls);
}

std::string CardTerminal::kb101s(std::string_view command, std::string_view data) {
  drop_stale_input();
  send(kb_frame(command, data));
  port_.pause(timing_.after_send_ms);
  const std::string got = await_answer(kb_is_print_command(command) ? print_answer_polls : answer_polls);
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
