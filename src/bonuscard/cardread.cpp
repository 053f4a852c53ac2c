/*
 * Reads the card in the terminal and decides whether it may be used. Both card reads let
 * `agreeing_read` settle on one answer, then compare the fields `ReadAnswer` decodes from it with
 * the shop or customer expected. A reply that refuses the card ends in `reject` and an early
 * return; otherwise the next check follows.
 */
#include "bonuscard/cardread.h"

#include <cstdio>

namespace velmo::card {
namespace {

constexpr int read_tries = 5;

void reject(CardTerminal& terminal, const std::function<void()>& restart_polling) {
  if (restart_polling) restart_polling();
  terminal.cardm("C30");
}

// "Yes" to "다른 카드를 사용하겠습니까?".
bool wants_another(CardTerminal& terminal, const CardMessage& m) {
  return terminal.prompter().ask(m) == Reply::yes;
}

}  // namespace

AgreeingRead agreeing_read(CardTerminal& terminal) {
  AgreeingRead r;
  std::optional<std::string> remembered;
  for (int i = 0; i < read_tries; ++i) {
    r.answer = terminal.cardm("C60");
    if (!is_success(r.answer)) continue;
    // Only neighbouring successes are compared: A, B, A do not agree, since B replaces A, while A,
    // a failure, A do. The match is by prefix, so a longer repeat counts and is the one returned.
    if (remembered && begins_with(r.answer, *remembered)) {
      r.ok = true;
      return r;
    }
    remembered = r.answer;
  }
  return r;
}

int next_card_number(int remake) { return remake >= 99 || remake < 0 ? 1 : remake + 1; }

std::string line_count_text(int lines) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", lines);
  return text;
}

std::optional<CardKey> hall_cardread(CardTerminal& terminal, std::string_view own_shop,
                                     const std::function<void()>& restart_polling) {
  const AgreeingRead read = agreeing_read(terminal);
  const ReadAnswer answer(read.answer);
  // An answer that does not reach the second copy of the shop ID cannot name
  // a customer: it is as unreadable as one of fewer than eight characters.
  const auto first = answer.shop_first();
  const auto second = answer.shop_second();
  const auto customer = answer.customer();
  // A blank card's seven characters hold none of these fields, so it is ejected here too, without
  // switching polling on again.
  if (!read.ok || !first || !second || !customer) {
    terminal.cardm("C30");
    return std::nullopt;
  }
  if (*first != own_shop || *second != own_shop) {
    if (wants_another(terminal, messages::foreign_card())) {
      reject(terminal, restart_polling);
      return std::nullopt;
    }
  }
  return CardKey{*first, *customer};
}

CheckoutRead checkout_cardread(CardTerminal& terminal, const CheckoutCard& c,
                               const std::function<void()>& restart_polling) {
  CheckoutRead out;
  const AgreeingRead read = agreeing_read(terminal);
  if (!read.ok && wants_another(terminal, messages::read_failed())) {
    reject(terminal, restart_polling);
    return out;
  }
  const ReadAnswer answer(read.answer);
  // Must come before the field checks, which would each raise a question on a card without a
  // block. Here anything but OK rejects; below only Yes does.
  if (answer.blank_card()) {
    const CardMessage m = messages::new_card(c.name, c.id2, next_card_number(c.remake));
    if (terminal.prompter().ask(m) != Reply::ok) {
      reject(terminal, restart_polling);
      return out;
    }
    out.result = CheckoutRead::Result::lines;
    out.lines = 0;
    return out;
  }

  const auto lines = answer.lines();
  const auto number = answer.card_number();
  // Presence is tested first because the later terms dereference both values.
  const bool used_up = !lines || !number || *lines == closed_card_lines || *number != c.remake;
  if (used_up && wants_another(terminal, messages::used_up())) {
    reject(terminal, restart_polling);
    return out;
  }
  const auto first = answer.shop_first();
  const auto second = answer.shop_second();
  // An absent field compares unequal to any value, so a short answer raises the question instead
  // of passing.
  if ((first != c.id1 || second != c.id1) && wants_another(terminal, messages::other_shop())) {
    reject(terminal, restart_polling);
    return out;
  }
  if (answer.customer() != c.id2 && wants_another(terminal, messages::other_member())) {
    reject(terminal, restart_polling);
    return out;
  }
  if (answer.balance() != c.carried_over && wants_another(terminal, messages::balance_differs())) {
    reject(terminal, restart_polling);
    return out;
  }
  // Still absent when the user kept a card despite a short answer; a closed card that was kept
  // goes on and returns 32.
  if (!lines) {
    out.result = CheckoutRead::Result::unusable;
    return out;
  }
  out.result = CheckoutRead::Result::lines;
  out.lines = *lines;
  return out;
}

}  // namespace velmo::card
