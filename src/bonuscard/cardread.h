// Reading a bonus card: the agreeing read and the card reads of the main
// screen and of checkout.
//
// agreeing_read() sends the read command up to five times and succeeds on
// two successful answers that agree (a later one beginning with the one
// remembered before; a failed read in between does not reset it).
//
// hall_cardread() is the main screen's `cardread`: it ejects an unreadable
// card silently, asks before using another shop's card, and hands back the
// customer key the main screen then loads (with the card's shop ID as the
// pending shop ID, so a customer of another shop is created when missing).
//
// checkout_cardread() is the checkout's `cardread`: it makes sure the card
// belongs to the customer being settled (four checks, each a question the
// user may overrule), offers to make a new card on a blank one, and gives
// the number of ledger lines on the card for the line-count box.
//
// "Rejecting" a card switches the window's polling on again (the callback)
// and ejects the card; the line-count box is then left as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "bonuscard/bonuscard.h"
#include "bonuscard/block.h"

namespace velmo::card {

struct AgreeingRead {
  bool ok = false;
  std::string answer;  // the agreeing answer, or the last one received
};
AgreeingRead agreeing_read(CardTerminal& terminal);

struct CardKey {
  std::string id1;  // shop ID, six digits
  std::string id2;  // customer number, six digits
};

// nullopt: the card was ejected (unreadable, or rejected by the user, in
// which case `restart_polling` was called first).
std::optional<CardKey> hall_cardread(CardTerminal& terminal, std::string_view own_shop,
                                     const std::function<void()>& restart_polling);

// The customer being settled, as the checkout shows it.
struct CheckoutCard {
  std::string name;  // `member1.name`, CP949
  std::string id1;
  std::string id2;
  int remake = 0;              // `member1.remake`
  long long carried_over = 0;  // the carried-over box
};

struct CheckoutRead {
  enum class Result {
    lines,     // `lines` is the line count for the box (0: a new card)
    rejected,  // the card was rejected and ejected; the box stays as it was
    unusable,  // the user kept a card whose answer holds no line count;
               // the box stays as it was and the card is not written
  };
  Result result = Result::rejected;
  int lines = 0;
};
CheckoutRead checkout_cardread(CardTerminal& terminal, const CheckoutCard& customer,
                               const std::function<void()>& restart_polling);

// The line-count box's text: the count right-aligned in two characters.
std::string line_count_text(int lines);

// The card number that follows `remake` (1..99, after 99 again 1).
int next_card_number(int remake);

}  // namespace velmo::card
