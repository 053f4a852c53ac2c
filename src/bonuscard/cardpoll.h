// Noticing an inserted card by polling, for the main screen and checkout.
//
// Each window holds one CardPoller. start() switches on the timer for the
// terminal type (JST7500 every 200 ms, KB101S every 500 ms) when the terminal
// is enabled; stop() switches it off. Each tick:
//
//   main screen, JST7500  send "C10"; STX "P1004" means a card is in
//   main screen, KB101S   send nothing, read what the terminal sent by itself;
//                         STX "P6002" means a card was inserted
//   checkout, JST7500     send "C10"; STX "P1004"
//   checkout, KB101S      send "C10"; STX "P1002"
//
// and emits card_noticed() when a card is seen. At checkout the timer is
// switched off before the signal; the main screen's timer is switched off by
// the customer load that its card read leads to.
#pragma once

#include <QObject>
#include <QTimer>

#include <string>
#include <string_view>

#include "bonuscard/bonuscard.h"

namespace velmo::card {

class CardPoller : public QObject {
  Q_OBJECT

 public:
  enum class Window { main_screen, checkout };

  CardPoller(CardTerminal& terminal, Window window, QObject* parent = nullptr);

  void start();
  void stop();
  bool active() const { return timer_.isActive(); }
  int interval_ms() const;

  // One tick as the timer runs it; true when a card was noticed.
  bool tick();

 signals:
  void card_noticed();

 private:
  // The KB101S's insertion notice from what the terminal sent by itself,
  // read so far; true once it is complete.
  bool take_notice(std::string_view bytes);

  CardTerminal& terminal_;
  Window window_;
  std::string notice_;
  QTimer timer_;
};

}  // namespace velmo::card
