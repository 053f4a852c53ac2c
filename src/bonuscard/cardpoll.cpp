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

void CardPoller::stop() {
  timer_.stop();
  notice_.clear();
}

bool CardPoller::take_notice(std::string_view bytes) {
  // The notice may be read in pieces: its STX in one tick, the rest in the
  // next, when the computer is busy or a tick falls while it is on the line.
  static constexpr std::string_view notice("\x02P6002", 6);
  notice_ += bytes;
  if (notice_.find(notice) != std::string::npos) {
    notice_.clear();
    return true;
  }
  // Keep only what may still be the beginning of a notice.
  const size_t stx = notice_.rfind(STX);
  if (stx == std::string::npos || notice_.size() - stx >= notice.size() ||
      notice.substr(0, notice_.size() - stx) != std::string_view(notice_).substr(stx))
    notice_.clear();
  else
    notice_.erase(0, stx);
  return false;
}

bool CardPoller::tick() {
  if (!terminal_.enabled()) {
    stop();
    return false;
  }
  const bool kb = terminal_.type() == TerminalType::kb101s;
  bool seen = false;
  if (window_ == Window::main_screen) {
    if (kb) seen = take_notice(terminal_.input1());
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
