/*
 * Turns settled visits and checkout figures into card entries, then sends them to the terminal.
 * Each balance change is first a LineToPlan, then a numbered PlannedEntry, with new-card headers
 * put in where a card begins. Blocks are only marked while entries are added and are filled in
 * afterwards, once the final line count is known. The index of an earlier visit travels with its
 * entry, so CardWriter can mark that row in the ledger as soon as its line is confirmed.
 */
#include "bonuscard/cardwrite.h"

#include <QtGlobal>

#include <cmath>
#include <cstdio>

#include "bonuscard/block.h"
#include "bonuscard/cardread.h"
#include "common/cp949.h"

namespace velmo::card {
namespace {

std::string word(const char16_t* text) { return velmo::cp949::to_std(QString::fromUtf16(text)); }

const char16_t* const kMissed = u"누락";
const char16_t* const kAdjusted = u"조정";
const char16_t* const kUsed = u"사용";
const char16_t* const kEarned = u"적립";

// A balance change before it has a line number. `earlier` indexes PlanInput::earlier and stays -1
// for lines of the visit being settled.
struct LineToPlan {
  std::string ymd;
  const char16_t* word;
  double amount;
  double balance;
  std::string foreign_id1;
  int earlier = -1;
};

}  // namespace

long long whole(double amount) { return std::llround(amount); }

// Rounds first, so 0.4 comes out as nine blanks and 1234.5 as "1,235" after four blanks. Nothing
// is cut off: -1234567 gives "-1,234,567", which is ten places and shifts the rest of the line.
std::string amount_text(double amount) {
  const long long n = whole(amount);
  if (n == 0) return std::string(9, ' ');
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for 1234567 at i = 1
    // and i = 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (n < 0) grouped.insert(grouped.begin(), '-');
  if (grouped.size() < 9) grouped.insert(0, 9 - grouped.size(), ' ');
  return grouped;
}

std::string card_number_line(std::string_view id1, std::string_view id2) {
  return "ID:" + std::to_string(leading_number(id1)) + "h" + std::to_string(leading_number(id2));
}

// Prints the number of re-issues, one less than the card number, so card 1 shows " 0".
std::string reissue_line(int remake) {
  char count[16];
  std::snprintf(count, sizeof count, "%2d", remake - 1);
  return std::string(35, ' ') + "<" + velmo::cp949::to_std(QStringLiteral("재발급:")) + count + ">";
}

std::string column_header() {
  return velmo::cp949::to_std(QStringLiteral("  ___일자____적요____보너스______누적_____비고"));
}

// The line number and date run together without a blank. `entry_word` must already be CP949, as it
// is appended unchanged.
std::string ledger_line(int line, std::string_view ymd, std::string_view entry_word, double amount,
                        double balance, std::string_view foreign_id1) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", line);
  std::string text = number;
  text += ymd;
  text += ' ';
  text += entry_word;
  text += ' ';
  text += amount_text(amount);
  text += ' ';
  text += amount_text(balance);
  if (!foreign_id1.empty()) {
    text += ' ';
    text += foreign_id1;
  }
  return text;
}

// The number is raised first, so the re-issue line and all three entries carry the new card's
// number. An empty block means "to be completed", while nullopt means no block write at all.
void cardinit(CardPlan& plan, std::string_view id1, std::string_view id2) {
  plan.remake = next_card_number(plan.remake);
  plan.entries.push_back({std::string(), "C8128", card_number_line(id1, id2), plan.remake});
  plan.entries.push_back({std::nullopt, "C8028", reissue_line(plan.remake), plan.remake});
  plan.entries.push_back({std::nullopt, "C8026", column_header(), plan.remake});
}

std::optional<CardPlan> plan_cardwrite(const PlanInput& in) {
  const CheckoutFigures& f = in.figures;
  // Key and balance are the same in every block of the plan, so they are encoded once, and a
  // failure ends planning before any entry exists.
  const auto head = encode_block_head(in.owner.id1, in.owner.id2, whole(f.balance));
  if (!head) return std::nullopt;

  CardPlan plan;
  plan.remake = in.owner.remake;

  std::vector<LineToPlan> lines;
  auto foreign = [&](const std::string& id1) { return id1 != in.own_shop ? id1 : std::string(); };
  for (size_t i = 0; i < in.earlier.size(); ++i) {
    const VisitRow& v = in.earlier[i];
    lines.push_back({v.ymd, kMissed, v.bounus - v.use, v.stock2, foreign(v.id1), int(i)});
  }
  const std::string own = foreign(in.owner.id1);
  // Compared after rounding, so a difference that would print as the same whole amount adds no
  // line.
  if (whole(f.carried_over) != whole(f.carried_over_at_opening))
    lines.push_back({in.ymd, kAdjusted, f.carried_over - f.carried_over_at_opening, f.carried_over, own});
  // Each line shows the balance after its own change: with 1000 carried over, 300 used and 50
  // earned, this line shows 700 and the next 750.
  if (whole(f.used) > 0) lines.push_back({in.ymd, kUsed, f.used, f.carried_over - f.used, own});
  if (whole(f.earned) > 0) lines.push_back({in.ymd, kEarned, f.earned, f.balance, own});

  // A card that already has lines and gets nothing new is left alone.
  if (lines.empty() && in.lines_on_card != 0) return plan;

  // A count the card cannot have (a closed card kept at checkout, a number
  // typed into the box) leaves no room on the card: a new card is started.
  int lines_on_card = in.lines_on_card;
  if (lines_on_card < 0 || lines_on_card >= lines_per_card) lines_on_card = 0;
  // A card already in use gets no header, so its first new ledger line must carry the block write.
  // On a new card the header's first entry does.
  bool block_on_first_line = lines_on_card != 0;
  if (lines_on_card == 0) cardinit(plan, in.owner.id1, in.owner.id2);
  for (const LineToPlan& l : lines) {
    ++lines_on_card;
    PlannedEntry e{std::nullopt, "C80",
                   ledger_line(lines_on_card, l.ymd, word(l.word), l.amount, l.balance, l.foreign_id1), plan.remake,
                   l.earlier};
    if (block_on_first_line) e.block = std::string();  // completed below
    block_on_first_line = false;
    plan.entries.push_back(std::move(e));
    if (lines_on_card == lines_per_card) {
      lines_on_card = 0;
      cardinit(plan, in.owner.id1, in.owner.id2);
    }
  }

  // The last block write tells the newest card's line count; every earlier
  // one closes its card.
  bool last = true;
  // Goes backwards because the first block met is the newest card's, the only one that gets the
  // open line count.
  for (size_t i = plan.entries.size(); i-- > 0;) {
    if (!plan.entries[i].block) continue;
    plan.entries[i].block =
        complete_block(*head, plan.entries[i].card_number, last ? lines_on_card : closed_card_lines);
    last = false;
  }
  return plan;
}

CardWriter::CardWriter(CardTerminal& terminal, CardLedger& ledger) : terminal_(terminal), ledger_(ledger) {}

// A card passes when it reads well and its answer is no longer than a blank card's. Any other is
// ejected, and the desk is asked for a new one only if another attempt follows.
bool CardWriter::blank_card_in() {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const AgreeingRead read = agreeing_read(terminal_);
    if (read.ok && read.answer.size() <= size_t(blank_card_answer_size)) return true;
    terminal_.cardm("C30");
    if (attempt < 3) terminal_.prompter().ask(messages::insert_new_card());
  }
  return false;
}

CardWriter::Outcome CardWriter::cardwrite(std::string_view own_shop, CardOwner& owner,
                                          const CheckoutFigures& figures, int lines_on_card) {
  const std::vector<VisitRow> visits = ledger_.settled_unprinted(owner.id1, owner.id2);
  if (visits.empty()) {
    // The checkout stores the visit (state 1) before the card write; without
    // it there is nothing to write, and the card goes back to the customer.
    qWarning("card write: customer %s-%s has no settled visit to print", owner.id1.c_str(), owner.id2.c_str());
    terminal_.cardm("C30");
    return Outcome::no_visit;
  }
  // Rows come in date and visit-number order, so the last is taken as the visit being settled and
  // those before it as earlier ones.
  const VisitRow& current = visits.back();

  const long long balance = whole(figures.balance);
  // Checked before any question or set_check(), so a refusal leaves the earlier visits in state 1
  // too.
  if (balance < 0 || balance > max_card_balance) {
    terminal_.prompter().ask(messages::negative_balance(balance));
    terminal_.cardm("C30");
    return Outcome::not_writable;
  }
  if (!encode_block_head(owner.id1, owner.id2, balance)) {
    terminal_.prompter().ask(messages::bad_key(owner.id1, owner.id2));
    terminal_.cardm("C30");
    return Outcome::not_writable;
  }

  std::vector<VisitRow> to_print;
  if (visits.size() > 1) {
    const bool print_them = terminal_.prompter().ask(messages::earlier_unprinted()) == Reply::yes;
    for (size_t i = 0; i + 1 < visits.size(); ++i) {
      const VisitRow& v = visits[i];
      // Visits passed over go to state 2 here, whatever becomes of the write. The order of
      // `to_print` must not change afterwards, as the plan refers to it by index.
      if (!print_them || (v.price == 0 && v.use == 0)) ledger_.set_check(v, 2);
      else to_print.push_back(v);
    }
  }

  PlanInput in{std::string(own_shop), owner, current.ymd, to_print, figures, lines_on_card};
  const std::optional<CardPlan> plan = plan_cardwrite(in);
  if (!plan) return Outcome::not_writable;  // checked above; kept for safety
  if (plan->entries.empty()) {
    ledger_.set_check(current, 2);
    terminal_.cardm("C30");
    return Outcome::nothing_to_print;
  }
  // Stored before anything is sent, so after a stopped write the next card does not reuse a number
  // that may already be on one.
  if (plan->remake != owner.remake) {
    owner.remake = plan->remake;
    ledger_.store_remake(owner.remake);
  }

  for (const PlannedEntry& e : plan->entries) {
    // No eject is needed on failure: blank_card_in() has already sent "C30" after its last
    // attempt.
    if (e.starts_card() && !blank_card_in()) {
      terminal_.prompter().ask(messages::no_blank_card());
      return Outcome::no_blank_card;
    }
    // The block goes first, and if it is not confirmed the line is not printed.
    const bool confirmed = (!e.block || is_success(terminal_.cardm("C70", *e.block))) &&
                           is_success(terminal_.cardm(e.command, terminal_.hancode(e.text)));
    if (!confirmed) {
      terminal_.cardm("C30");
      terminal_.prompter().ask(messages::write_unconfirmed());
      return Outcome::unconfirmed;
    }
    // Marked line by line, so a stop further on does not print this visit again next time.
    if (e.earlier >= 0) ledger_.set_check(to_print[size_t(e.earlier)], 2);
  }
  ledger_.set_check(current, 2);
  terminal_.cardm("C30");
  return Outcome::written;
}

}  // namespace velmo::card
