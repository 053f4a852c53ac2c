#include "bonuscard/cardpoll.h"

namespace velmo::card {

CardPoller::CardPoller(CardTerminal& terminal, Window window, QObject* parent)
    : QObject(parent), terminal_(terminal), window_(window) {
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

int CardPoller::interval_ms() const { return terminal_.type() == TerminalType::kb101s ? 500 : 200; }

void CardPoller::start() {
  if (!terminal_.enabled() || terminal_.type() == TerminalType::none) return;
  timer_.start(interval_ms());
}

void CardPoller::stop() { timer_.stop(); }

bool CardPoller::tick() {
  if (!terminal_.enabled()) {
    stop();
    return false;
  }
  const bool kb = terminal_.type() == TerminalType::kb101s;
  bool seen = false;
  if (window_ == Window::main_screen) {
    if (kb) seen = begins_with(terminal_.input1(), std::string_view("\x02P6002", 6));
    else seen = begins_with(terminal_.cardm("C10"), std::string_view("\x02P1004", 6));
  } else {
    const std::string answer = terminal_.cardm("C10");
    seen = begins_with(answer, kb ? std::string_view("\x02P1002", 6) : std::string_view("\x02P1004", 6));
    if (seen) stop();
  }
  if (seen) emit card_noticed();
  return seen;
}

}  // namespace velmo::card
