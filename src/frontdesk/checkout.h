// The checkout's figures and rules, without a window.
//
// Checkout settles the visit the main screen has open: it starts from the
// visit row's `price`, `bounus` (the bonus the charged lines earn) and
// `stock1` (the balance carried into the visit), lets the desk use bonus
// towards the price, correct the carried-over balance and type the cash
// received, and keeps the other boxes in step:
//
//   balance = carried-over - used + earned
//   to pay  = price - used, never below 0
//   change  = received - to pay
//   earned  = bounus x (price - used) / price   (after leaving the used box)
//
// Amounts are held as real numbers while checkout is open; the earned bonus
// and the balance may carry a fraction (9,000 / 270 with 333 used earns
// 260.01). They are shown rounded, and the balance is stored rounded, halves
// away from zero.
//
// Refused input is set back without a message: a carried-over amount below
// the used amount returns to the opening value; a used amount above the
// carried-over amount (or below 0) puts every box back to its opening value.
// A used amount above the visit's price but within the carried-over balance
// is limited to the price: paying more than the price with bonus would earn
// a negative bonus and could leave a balance the card cannot hold.
//
// ShiftEntry is the calculator-style digit entry of the editable amount boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bonuscard/cardwrite.h"
#include "xbase/table.h"

namespace velmo {

// The amount boxes take up to 9,999,999; the change box shows up to 999,999.
inline constexpr long kCheckoutAmountLimit = 9'999'999;
inline constexpr long kCheckoutChangeLimit = 999'999;

// Calculator-style entry: each digit makes the amount amount x 10 + digit;
// a digit that would go beyond `limit` is refused (the amount stays).
// Backspace takes the last digit off again.
long digit_entry(long amount, int digit, long limit = kCheckoutAmountLimit);
long backspace_entry(long amount);

// The visit row's values checkout starts from.
struct VisitFigures {
  double price = 0;   // `price`
  double bounus = 0;  // `bounus`
  double stock1 = 0;  // `stock1`
};

class Checkout {
 public:
  explicit Checkout(const VisitFigures& visit);

  // Opening steps: carried-over from `stock1`, used 0, earned from
  // `bounus`, balance, to pay. Received and change are kept.
  void fill_as_opened();

  // --- the editable boxes while they are typed in
  void set_carried_over(double v) { carried_over_ = v; }
  void set_used(double v) { used_ = v; }
  // The received box recomputes the change at every key press.
  void set_received(double v);

  // --- leaving a box
  void leave_carried_over();
  enum class UsedLeft {
    taken,    // the amount stands as typed
    limited,  // above the price: limited to the price
    refused,  // above the carried-over amount or below 0: all boxes as opened
  };
  UsedLeft leave_used();

  double carried_over() const { return carried_over_; }
  double carried_over_at_opening() const { return visit_.stock1; }
  double used() const { return used_; }
  double earned() const { return earned_; }
  double balance() const { return balance_; }
  double to_pay() const { return to_pay_; }
  double received() const { return received_; }
  double change() const { return change_; }
  const VisitFigures& visit() const { return visit_; }

  // The balance as it is stored and written to the card.
  long long stored_balance() const;
  // The visit row and the customer row hold the balance in seven places
  // (-999,999 to 9,999,999); a larger one is not settled.
  bool storable() const;
  // The figures the card write needs.
  card::CheckoutFigures figures() const;

 private:
  void compute_balance_and_pay();

  VisitFigures visit_;
  double carried_over_ = 0;
  double used_ = 0;
  double earned_ = 0;
  double balance_ = 0;
  double to_pay_ = 0;
  double received_ = 0;
  double change_ = 0;
};

// The rows a settled checkout is stored in: the visit row (`card`) and the
// customer row (`member1`) checkout opened on, by their record numbers.
struct SettlementRows {
  xbase::Cursor& visit;
  std::uint32_t visit_recno;
  xbase::Cursor& member;
  std::uint32_t member_recno;
  // The workstation's settlement journal (datastore/check/settlement_journal.h);
  // empty: none is kept.
  std::string journal = {};
};

// Stores a settled checkout. Both cursors go back first to the rows checkout
// opened on (another window may have moved them); then the journal is
// written, the visit row gets `check` 1, `stock1` the carried-over amount,
// `use` the used bonus and `stock2` the stored balance in one write, and
// only over a stored visit row the customer row gets `date2` (the visit's
// date) and `bounus` the balance in one write; the journal then goes. A
// crash between the two rows leaves the journal, from which the next start
// finishes the customer row out of the visit row.
// Every refused store call is handed to `report`. True when all of it is
// stored: only then may the card be written.
bool store_settlement(const Checkout& rules, const SettlementRows& rows,
                      const std::function<void(const xbase::Status&)>& report);

}  // namespace velmo
