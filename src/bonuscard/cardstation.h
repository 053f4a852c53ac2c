// The card terminal as the front-desk windows hold it.
//
// The main screen `hall1` owns one CardStation for its life: the serial port,
// the code table over the shipped `hancode` table, the messages through the
// program's message helper, the terminal operations and the main screen's
// card polling. The checkout window uses the main screen's station for its
// card read and card write and runs a poller of its own.
//
//   main screen opening   open(value of "BounusM/C" for this workstation)
//   number box focus in   hall_poller().start(); focus out: stop()
//   card noticed          hall_poller() signals card_noticed(); then
//                         hall_cardread(own shop) gives the key to load
//   checkout opening      make_checkout_poller(window)->start()
//   card noticed there    checkout_cardread(poller, customer)
//   done button           checkout_cardwrite(...) when the box has a count
//   main screen closing   close()
//
// Without a `hancode` table the text goes to the terminal unchanged, as for
// characters the table lacks, and the log says so once, when a terminal is
// configured (a workstation without one never needs the table).
#pragma once

#include <memory>

#include "bonuscard/ask_prompter.h"
#include "bonuscard/bonuscard.h"
#include "bonuscard/cardpoll.h"
#include "bonuscard/cardread.h"
#include "bonuscard/cardwrite.h"
#include "bonuscard/commport.h"

namespace xbase {
class Cursor;
}

namespace velmo::card {

class CardStation {
 public:
  // `hancode`: a cursor over the shipped table, or nullptr. The cursor is
  // the station's to move for as long as it lives.
  explicit CardStation(xbase::Cursor* hancode, QWidget* message_parent = nullptr, LinkTiming timing = {});
  ~CardStation();
  CardStation(const CardStation&) = delete;
  CardStation& operator=(const CardStation&) = delete;

  void open(std::string_view bounusmc);
  void close();

  CardTerminal& terminal() { return terminal_; }
  // The window the terminal's questions and notices belong to: the main
  // screen, or checkout while it is open (so that answering a question
  // gives the focus back to checkout, not to the main screen behind it).
  void set_message_parent(QWidget* parent) { prompter_.set_parent(parent); }
  QWidget* message_parent() const { return prompter_.parent(); }
  CardPoller& hall_poller() { return hall_poller_; }
  std::unique_ptr<CardPoller> make_checkout_poller(QObject* parent = nullptr);

  // The main screen's card read; a rejected card switches the main screen's
  // polling on again.
  std::optional<CardKey> hall_cardread(std::string_view own_shop);
  // The checkout card read; a rejected card switches `poller` on again.
  CheckoutRead checkout_cardread(CardPoller& poller, const CheckoutCard& customer);
  // The card write after checkout, then the start-up check of the terminal.
  CardWriter::Outcome checkout_cardwrite(CardLedger& ledger, std::string_view own_shop, CardOwner& owner,
                                         const CheckoutFigures& figures, int lines_on_card);

 private:
  QtCommPort port_;
  std::unique_ptr<CodeTable> codes_;
  bool without_codes_;  // no hancode table, and not yet said in the log
  AskPrompter prompter_;
  CardTerminal terminal_;
  CardPoller hall_poller_;
};

}  // namespace velmo::card
