#include "frontdesk/checkout.h"

#include "datastore/check/settlement_journal.h"

#include <algorithm>

#include "frontdesk/rowtext.h"

namespace velmo {

long digit_entry(long amount, int digit, long limit) {
  if (digit < 0 || digit > 9 || amount < 0) return amount;
  if (amount > (limit - digit) / 10) return amount;
  return amount * 10 + digit;
}

long backspace_entry(long amount) { return amount / 10; }

Checkout::Checkout(const VisitFigures& visit) : visit_(visit) { fill_as_opened(); }

void Checkout::fill_as_opened() {
  carried_over_ = visit_.stock1;
  used_ = 0;
  earned_ = visit_.bounus;
  balance_ = visit_.stock1 + visit_.bounus;
  to_pay_ = std::max(0.0, visit_.price);
  // The change follows the new amount to pay once cash has been typed; with
  // nothing received the box stays empty, as when checkout opens.
  change_ = received_ != 0 ? received_ - to_pay_ : 0;
}

void Checkout::set_received(double v) {
  received_ = v;
  change_ = received_ - to_pay_;
}

void Checkout::compute_balance_and_pay() {
  balance_ = carried_over_ - used_ + earned_;
  to_pay_ = std::max(0.0, visit_.price - used_);
  change_ = received_ - to_pay_;
}

void Checkout::leave_carried_over() {
  if (carried_over_ < used_) carried_over_ = visit_.stock1;
  compute_balance_and_pay();
}

Checkout::UsedLeft Checkout::leave_used() {
  if (used_ > carried_over_ || used_ < 0) {
    fill_as_opened();
    return UsedLeft::refused;
  }
  UsedLeft how = UsedLeft::taken;
  const double price = std::max(0.0, visit_.price);
  if (used_ > price) {
    used_ = price;
    how = UsedLeft::limited;
  }
  // The bonus shrinks with the part of the price paid with bonus; always
  // from the visit row's values, so leaving the box twice gives the same.
  if (visit_.bounus > 0 && visit_.price > 0) earned_ = visit_.bounus * (visit_.price - used_) / visit_.price;
  compute_balance_and_pay();
  return how;
}

long long Checkout::stored_balance() const { return card::whole(balance_); }

bool Checkout::storable() const {
  const long long b = stored_balance();
  return b <= kCheckoutAmountLimit && b >= -999'999;
}

card::CheckoutFigures Checkout::figures() const {
  return {carried_over_, visit_.stock1, used_, earned_, balance_};
}

bool store_settlement(const Checkout& rules, const SettlementRows& rows,
                      const std::function<void(const xbase::Status&)>& report) {
  bool stored = true;
  auto put = [&](const xbase::Status& st) {
    if (!st.ok()) report(st);
    stored = stored && st.ok();
  };
  xbase::Cursor& visit = rows.visit;
  xbase::Cursor& member = rows.member;
  if (visit.recno() != rows.visit_recno) put(visit.go(rows.visit_recno));
  if (member.recno() != rows.member_recno) put(member.go(rows.member_recno));
  const std::string ymd = visit.text("ymd");
  const long long balance = rules.stored_balance();
  if (stored && !rows.journal.empty())
    put(dbcheck::begin_settlement(rows.journal, visit.text("ymd") + visit.text("workno"),
                                  member.text("id1") + member.text("id2")));
  if (stored)
    put(visit.replace({xbase::FieldValue::of_number("check", 1),
                       xbase::FieldValue::of_number("stock1", double(card::whole(rules.carried_over()))),
                       xbase::FieldValue::of_number("use", double(card::whole(rules.used()))),
                       xbase::FieldValue::of_number("stock2", double(balance))}));
  if (stored)
    put(member.replace({xbase::FieldValue::of_text("date2", ymd), xbase::FieldValue::of_number("bounus", double(balance))}));
  // Kept when a row was refused: the next start finishes from the visit row.
  if (stored && !rows.journal.empty()) put(dbcheck::end_settlement(rows.journal));
  return stored;
}

}  // namespace velmo
