// The questions and notices of the card routines, and who answers them.
//
// The card routines never open a window. Each message they need is a
// CardMessage (its kind, its Korean text, buttons, icon, whether it closes
// by itself) handed to a Prompter that the screen supplies; the screen's
// Prompter shows it through the program's message helper, the tests answer
// from a script. The texts are made here, in one place, exactly as users
// see them; the title of every one is the maker's web address.
#pragma once

#include <QString>

#include <string_view>

namespace velmo::card {

enum class CardAsk {
  terminal_check,      // start-up check failed (closes by itself)
  foreign_card,        // main screen: the card was issued by another shop
  read_failed,         // checkout: the card could not be read
  new_card,            // checkout: a blank card, make the customer's next card?
  used_up,             // checkout: closed card or an older card of the customer
  other_shop,          // checkout: the card's shop differs from the customer's
  other_member,        // checkout: the card belongs to another customer
  balance_differs,     // checkout: the card's balance differs from the carried-over one
  earlier_unprinted,   // card write: earlier settled visits were never printed
  insert_new_card,     // card write: a blank card is needed (closes by itself)
  cannot_write,        // card write: the balance or key cannot be held by the card
  write_unconfirmed,   // card write: the terminal did not confirm a block write or a print
  no_blank_card,       // card write: stopped, no blank card was offered for the new card
};

enum class Buttons { ok, yes_no, ok_cancel };
enum class Icon { none, question, stop };
enum class Reply { ok, cancel, yes, no };

struct CardMessage {
  CardAsk what;
  QString title;
  QString text;
  Buttons buttons = Buttons::ok;
  Icon icon = Icon::none;
  bool second_is_default = false;  // Cancel / No preselected
  int timeout_ms = 0;              // 0: stays until answered
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A message that closes by itself answers Reply::ok.
  virtual Reply ask(const CardMessage& message) = 0;
};

// The messages, texts as users see them.
namespace messages {
CardMessage terminal_check();
CardMessage foreign_card();
CardMessage read_failed();
// `name` as CP949 bytes (a `member1` field), trimmed here.
CardMessage new_card(std::string_view name, std::string_view id2, int card_number);
CardMessage used_up();
CardMessage other_shop();
CardMessage other_member();
CardMessage balance_differs();
CardMessage earlier_unprinted();
CardMessage insert_new_card();
CardMessage negative_balance(long long balance);
CardMessage bad_key(std::string_view id1, std::string_view id2);
CardMessage write_unconfirmed();
CardMessage no_blank_card();
}  // namespace messages

}  // namespace velmo::card
