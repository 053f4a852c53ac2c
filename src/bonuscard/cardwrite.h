// Bringing a customer's bonus card up to date after checkout (`cardwrite`).
//
// The card carries a printed ledger: a header (card-number line, re-issue
// line, column header) and up to 25 ledger lines, one per balance change:
//
//   "누락"  an earlier settled visit that was never printed
//   "조정"  the carried-over balance was corrected at checkout
//   "사용"  bonus used at checkout
//   "적립"  bonus earned at checkout
//
// A ledger line is the line number in two digits, the visit's date, the
// entry word, the amount and the balance after it (each right-aligned in 9
// places with thousands separators, blank when zero), and, for a customer of
// another shop, that shop's ID. When a card's 25th line is planned, the card
// is closed (line count 32 in its block) and a new card's header follows.
//
// plan_cardwrite() is the planning as a pure function; CardWriter runs the
// whole write against the terminal and the visit ledger: it asks about
// earlier unprinted visits, plans, stores the planning's effects (visits
// passed over go to state 2, a new card raises `remake` at once), sends,
// and finally puts the settled visit in state 2 and ejects the card.
//
// Only what the terminal confirmed counts as printed: an earlier visit goes
// to state 2 once its "누락" line was answered with STX "P", the settled
// visit once every entry was. A block write or print the terminal does not
// confirm (no answer, STX "N") stops the write, and so does the want of a
// blank card for a new one; the card is ejected, the desk is told, and
// what is not yet printed stays in state 1, to come onto the card as "누락"
// at the customer's next card write.
//
// A balance the card cannot hold (below 0) is not written: the card is
// ejected, the user is told, and the visit stays settled and unprinted
// (state 1), to be printed as "누락" at the customer's next card write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bonuscard/bonuscard.h"

namespace velmo::card {

// A `card` row as the card write sees it.
struct VisitRow {
  std::string ymd;     // yyyy.mm.dd
  std::string workno;  // right-aligned in four characters
  std::string id1;
  std::string id2;
  double price = 0;
  double stock1 = 0;
  double bounus = 0;
  double use = 0;
  double stock2 = 0;
  int check = 0;
  unsigned long handle = 0;  // the row's place in its table, for set_check()
};

// The visit ledger and the customer register, as the card write needs them.
class CardLedger {
 public:
  virtual ~CardLedger() = default;
  // The customer's rows with `check` 1, in date and visit-number order.
  virtual std::vector<VisitRow> settled_unprinted(std::string_view id1, std::string_view id2) = 0;
  virtual void set_check(const VisitRow& row, int check) = 0;
  // Stores the customer's `remake` (in `member1`) at once.
  virtual void store_remake(int remake) = 0;
};

// What checkout settled, as its boxes show it.
struct CheckoutFigures {
  double carried_over = 0;             // the carried-over box (maybe corrected)
  double carried_over_at_opening = 0;  // the visit's `stock1` when checkout opened
  double used = 0;
  double earned = 0;   // may have a fraction
  double balance = 0;  // carried_over - used + earned
};

struct CardOwner {
  std::string id1;
  std::string id2;
  int remake = 0;
};

// One entry of the plan: an optional block write, then one print command.
struct PlannedEntry {
  std::optional<std::string> block;  // 45 bytes for "C70"
  std::string command;               // "C80", "C8026", "C8028", "C8128"
  std::string text;                  // CP949, before the terminal's codes
  int card_number = 0;               // of the card the entry goes on
  int earlier = -1;                  // the "누락" line of PlanInput::earlier[earlier]
  bool starts_card() const { return command == "C8128"; }
};

struct PlanInput {
  std::string own_shop;
  CardOwner owner;
  std::string ymd;                     // date of the visit being settled
  std::vector<VisitRow> earlier;       // earlier visits to print, oldest first
  CheckoutFigures figures;
  int lines_on_card = 0;               // L, the line-count box
};

struct CardPlan {
  std::vector<PlannedEntry> entries;
  int remake = 0;  // the customer's `remake` after the planned new cards
};

// nullopt when the block cannot hold the customer key or the balance.
// Block writes come out complete: key, balance, card number and the line
// count (the newest card's count on the last one, 32 on every earlier one).
std::optional<CardPlan> plan_cardwrite(const PlanInput& in);

// `cardinit`: the header of a new card at the end of `plan`. The card number
// goes up by one (after 99 again 1) into plan.remake; then a block write
// with the card-number line ("C8128"), the re-issue line ("C8028") and the
// column header ("C8026"). The block write is marked by an empty block that
// plan_cardwrite() completes.
void cardinit(CardPlan& plan, std::string_view id1, std::string_view id2);

// Text of the lines (CP949 bytes).
std::string card_number_line(std::string_view id1, std::string_view id2);
std::string reissue_line(int remake);
std::string column_header();
std::string ledger_line(int line, std::string_view ymd, std::string_view word, double amount,
                        double balance, std::string_view foreign_id1);
// A whole amount in 9 places with thousands separators; blank when zero.
std::string amount_text(double amount);
// Halves away from zero, as balances are stored.
long long whole(double amount);

class CardWriter {
 public:
  enum class Outcome {
    written,          // every entry sent; the visit is in state 2
    nothing_to_print, // the visit went to state 2, the card was ejected
    no_blank_card,    // no blank card in three attempts; the visit stays in state 1
    unconfirmed,      // the terminal did not confirm an entry; the visit stays in state 1
    not_writable,     // the card cannot hold the balance or key; the visit stays in state 1
    no_visit,         // no settled visit of the customer: nothing written, card ejected
  };

  CardWriter(CardTerminal& terminal, CardLedger& ledger);

  // `owner.remake` follows the new cards started.
  Outcome cardwrite(std::string_view own_shop, CardOwner& owner, const CheckoutFigures& figures,
                    int lines_on_card);

 private:
  bool blank_card_in();

  CardTerminal& terminal_;
  CardLedger& ledger_;
};

}  // namespace velmo::card
