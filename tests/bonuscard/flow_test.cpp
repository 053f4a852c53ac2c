// The card routines of the front desk against the simulator, both models:
// reading a card at the main screen and at checkout, and writing it.
#include <QString>

#include <chrono>
#include <thread>

#include "bonuscard/cardpoll.h"
#include "bonuscard/cardread.h"
#include "bonuscard/cardwrite.h"
#include "common/cp949.h"
#include "simfixture.h"

namespace velmo::card::testing {
namespace {

// The shop of the desk under test. Cards and visits with another shop ID count as foreign.
const std::string kShop = "000123";

// The visit ledger and the customer's `remake`, in memory.
class MemoryLedger final : public CardLedger {
 public:
  std::vector<VisitRow> rows;
  std::vector<int> stored_remakes;

  void add(VisitRow v) {
    // The handle is the row's index, taken before the row is added. Rows must not be erased or
    // reordered one by one, or handles would point at other visits; clearing the whole list is
    // fine, since numbering starts at 0 again.
    v.handle = rows.size();
    rows.push_back(std::move(v));
  }
  // Returns copies in the order they were added. Nothing sorts here, so a test has to add its
  // visits in visit order.
  std::vector<VisitRow> settled_unprinted(std::string_view id1, std::string_view id2) override {
    std::vector<VisitRow> out;
    for (const auto& r : rows)
      if (r.id1 == id1 && r.id2 == id2 && r.check == 1) out.push_back(r);
    return out;
  }
  // `row` is a copy, so the stored visit is found by its handle; at() throws if the handle is out
  // of range.
  void set_check(const VisitRow& row, int check) override { rows.at(row.handle).check = check; }
  // Keeps every number it is given instead of only the last, so a test can also see that a write
  // stored it just once.
  void store_remake(int remake) override { stored_remakes.push_back(remake); }
};

// Makes a settled, unprinted visit (state 1) of customer 000045. The amounts are taken as given
// and not checked against each other.
VisitRow visit(const char* ymd, const char* workno, double price, double stock1, double bounus, double use,
               double stock2, const std::string& id1 = kShop) {
  VisitRow v;
  v.ymd = ymd;
  v.workno = workno;
  v.id1 = id1;
  v.id2 = "000045";
  v.price = price;
  v.stock1 = stock1;
  v.bounus = bounus;
  v.use = use;
  v.stock2 = stock2;
  v.check = 1;
  return v;
}

class bonuscard_Flow : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    open_terminal();
    // A disabled terminal ends the test here, before its body can fail in less obvious ways.
    ASSERT_TRUE(terminal->enabled());
  }

  // A ledger line as it reads on the card: the line number is where it is
  // printed, not part of the print.
  static QString on_card(const char* /*line number*/, const QString& rest) { return rest; }
  // The two models differ in the header: the one that is not the JST prints it without the two
  // leading spaces.
  QString header_on_card() const {
    const QString h = QStringLiteral("  ___일자____적요____보너스______누적_____비고");
    return jst() ? h : h.mid(2);
  }
  // The count is padded to two places, so 3 reads "<재발급: 3>".
  static QString top_line(int reissues) {
    return QStringLiteral("ID:123h45") + QString(26, ' ') + QStringLiteral("<재발급:%1>").arg(reissues, 2);
  }
  static QString line(const CardImage& c, int n) { return QString::fromStdString(c.line_text(n)); }
  // Puts six leading characters before the card's data so that the production parser can read it.
  // The card must have a block, since it is dereferenced. The closing "\x03" can be left out
  // because the fields end before it.
  static ReadAnswer block_of(const CardImage& c) { return ReadAnswer(std::string("\x02P0000", 6) + *c.block); }

  // Looks through the command log from index `from` on. Each code is compared as a prefix, so
  // commands that carry data after the code are found too.
  bool sent_any_of(std::initializer_list<const char*> codes, size_t from = 0) {
    const auto all = commands();
    for (size_t i = from; i < all.size(); ++i)
      for (const char* c : codes)
        if (all[i].rfind(c, 0) == 0) return true;
    return false;
  }

  MemoryLedger ledger;
  int restarted = 0;
  // Stands in for restarting the card poll and counts the calls, so tests can tell a rejected card
  // from one that was kept.
  std::function<void()> restart = [this] { ++restarted; };
};

TEST_P(bonuscard_Flow, BlankCardAtCheckoutMakesTheFirstCard) {
  ASSERT_TRUE(put_in());
  // Only the expected question gets ok; any other would be refused and show up in the results.
  prompter.answer = [](const CardMessage& m) { return m.what == CardAsk::new_card ? Reply::ok : Reply::no; };
  // The name is padded with spaces as in a table field; the message below has to show it trimmed.
  const CheckoutCard customer{cp949::to_std(QStringLiteral("홍길동    ")), kShop, "000045", 0, 3000};
  const CheckoutRead read = checkout_cardread(*terminal, customer, restart);
  ASSERT_EQ(read.result, CheckoutRead::Result::lines);
  EXPECT_EQ(read.lines, 0);
  ASSERT_EQ(prompter.asked.size(), 1u);
  EXPECT_EQ(prompter.asked[0].text, QStringLiteral("홍길동(000045)님의 \n 1번째 카드를 새로만듭니다!!"));
  EXPECT_EQ(prompter.asked[0].buttons, Buttons::ok_cancel);
  EXPECT_TRUE(prompter.asked[0].second_is_default);

  ledger.add(visit("2024.03.01", "   1", 10000, 3000, 500, 2000, 1400));
  CardOwner owner{kShop, "000045", 0};
  CardWriter writer(*terminal, ledger);
  // The printed amounts come from this argument, not from the ledger row: 3000 - 2000 = 1000, then
  // 1000 + 400 = 1400. The row's 500 does not appear on the card.
  EXPECT_EQ(writer.cardwrite(kShop, owner, {3000, 3000, 2000, 400, 1400}, read.lines),
            CardWriter::Outcome::written);
  // The owner is updated along with the ledger, so the caller goes on with the right card number.
  EXPECT_EQ(owner.remake, 1);
  EXPECT_EQ(ledger.stored_remakes, std::vector<int>{1});
  EXPECT_EQ(ledger.rows[0].check, 2);

  EXPECT_FALSE(slot()) << "the card is ejected at the end";
  const CardImage card = ejected().back();
  EXPECT_EQ(line(card, 28), top_line(0));
  EXPECT_EQ(line(card, 26), header_on_card());
  // A visit with both use and gain takes two lines, the use first, each with the balance after it.
  EXPECT_EQ(line(card, 1), on_card("01", QStringLiteral("2024.03.01 사용     2,000     1,000")));
  EXPECT_EQ(line(card, 2), on_card("02", QStringLiteral("2024.03.01 적립       400     1,400")));
  EXPECT_EQ(card.lines.size(), 4u);
  const ReadAnswer b = block_of(card);
  EXPECT_EQ(b.card_number(), 1);
  // Only ledger lines count towards the block's line count, not the top line and the header.
  EXPECT_EQ(b.lines(), 2);
  EXPECT_EQ(b.balance(), 1400);
  EXPECT_EQ(b.customer(), "000045");
}

TEST_P(bonuscard_Flow, TheTwentyFifthLineClosesTheCardAndTheNextGoesOnANewOne) {
  // Card number 3 with 24 lines used, so there is room for one more.
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 3000, 3, 24)));
  const CheckoutCard customer{"", kShop, "000045", 3, 3000};
  const CheckoutRead read = checkout_cardread(*terminal, customer, restart);
  ASSERT_EQ(read.result, CheckoutRead::Result::lines);
  EXPECT_EQ(read.lines, 24);
  EXPECT_EQ(line_count_text(read.lines), "24");
  // Shop, customer, card number and balance all agree with the customer's record, so the read asks
  // nothing.
  EXPECT_TRUE(prompter.asked.empty());

  // The old card comes out; the receptionist puts a blank one in.
  prompter.answer = [this](const CardMessage& m) {
    if (m.what == CardAsk::insert_new_card) {
      // The blank goes in while the message is being answered, the moment at which the
      // receptionist would do it. Inserting it earlier would meet a slot still holding the old
      // card.
      EXPECT_TRUE(sim->insert_blank());
    }
    return Reply::ok;
  };
  ledger.add(visit("2024.03.01", "   2", 10000, 3000, 500, 2000, 1400));
  CardOwner owner{kShop, "000045", 3};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {3000, 3000, 2000, 400, 1400}, read.lines),
            CardWriter::Outcome::written);
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::insert_new_card});
  EXPECT_EQ(prompter.asked[0].text, QStringLiteral("새 카드를 넣으세요!!"));
  EXPECT_EQ(prompter.asked[0].timeout_ms, 3000);

  const auto cards = ejected();
  ASSERT_EQ(cards.size(), 2u);
  const CardImage& old_card = cards[0];
  EXPECT_EQ(line(old_card, 25), on_card("25", QStringLiteral("2024.03.01 사용     2,000     1,000")));
  // A full card is marked with the closing value instead of the count 25, which is how a later
  // checkout recognizes it as used up.
  EXPECT_EQ(block_of(old_card).lines(), closed_card_lines);
  EXPECT_EQ(block_of(old_card).card_number(), 3);
  const CardImage& new_card = cards[1];
  // Card 4 is the third reissue, so the top line shows 3.
  EXPECT_EQ(line(new_card, 28), top_line(3));
  EXPECT_EQ(line(new_card, 26), header_on_card());
  EXPECT_EQ(line(new_card, 1), on_card("01", QStringLiteral("2024.03.01 적립       400     1,400")));
  // Counting starts again on the new card: one line, although the visit printed two in all.
  EXPECT_EQ(block_of(new_card).lines(), 1);
  EXPECT_EQ(block_of(new_card).card_number(), 4);
  EXPECT_EQ(block_of(new_card).balance(), 1400);
  // The number rises from 3 to 4 and is stored once, even though two cards were written.
  EXPECT_EQ(ledger.stored_remakes, std::vector<int>{4});
  EXPECT_EQ(ledger.rows[0].check, 2);
}

TEST_P(bonuscard_Flow, NoBlankCardInThreeAttemptsStopsTheWriteAndKeepsTheVisitUnprinted) {
  // The same full card as in the test before, but the answers insert no blank.
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 3000, 3, 24)));
  ledger.add(visit("2024.03.01", "   2", 10000, 3000, 500, 2000, 1400));
  CardOwner owner{kShop, "000045", 3};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {3000, 3000, 2000, 400, 1400}, 24), CardWriter::Outcome::no_blank_card);
  // The request to insert a card comes twice before the final notice that there is none.
  EXPECT_EQ(prompter.kinds(),
            (std::vector<CardAsk>{CardAsk::insert_new_card, CardAsk::insert_new_card, CardAsk::no_blank_card}));
  EXPECT_EQ(prompter.asked.back().text,
            QStringLiteral("새 카드가 없어 카드 기록을 마치지 못했습니다!!\n결재는 저장되었습니다.\n"
                           "기록되지 않은 자료는 다음 결재 때 \"누락\"으로 인쇄됩니다."));
  // The use line is already on the old card, but the visit as a whole is not finished and so stays
  // unprinted.
  EXPECT_EQ(ledger.rows[0].check, 1);
  // The number is raised and stored before a blank card is found, and a failed write does not take
  // it back.
  EXPECT_EQ(owner.remake, 4) << "the new card number is kept";
  EXPECT_EQ(ledger.stored_remakes, std::vector<int>{4});
  // What was sent stays on the old card: its last line and the closing.
  const CardImage old_card = ejected().front();
  EXPECT_EQ(line(old_card, 25), on_card("25", QStringLiteral("2024.03.01 사용     2,000     1,000")));
  EXPECT_EQ(block_of(old_card).lines(), closed_card_lines);
}

// A terminal that does not confirm what it is sent: the write stops there,
// the card comes out, the desk is told, and neither the settled visit nor
// the earlier one whose "누락" line went unconfirmed counts as printed.
TEST_P(bonuscard_Flow, WriteTheTerminalDoesNotConfirmKeepsTheVisitsUnprinted) {
  // One fault leaves the print without an answer, the other answers "N". Both must end in the same
  // outcome.
  for (const char* fault : {"print-silent", "answer-n"}) {
    SCOPED_TRACE(fault);
    // Takes out a card that the round before may have left in. The result is ignored because the
    // slot can also be empty.
    sim->remove();
    ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 3500, 2, 3)));
    // Both rounds share one fixture, so the visits and questions of the first must not be counted
    // in the second.
    ledger.rows.clear();
    prompter.asked.clear();
    ledger.add(visit("2024.02.10", "   1", 10000, 3000, 500, 0, 3500));
    // The latest visit is the one being written; the one before it is the earlier, unprinted one
    // the desk is asked about.
    ledger.add(visit("2024.03.01", "   3", 9000, 3500, 270, 0, 3770));
    prompter.answer = [](const CardMessage& m) { return m.what == CardAsk::earlier_unprinted ? Reply::yes : Reply::ok; };
    // Set after the card is in, so the fault meets the write and not the insertion.
    ASSERT_TRUE(sim->set_fault(fault, true));
    CardOwner owner{kShop, "000045", 2};
    CardWriter writer(*terminal, ledger);
    EXPECT_EQ(writer.cardwrite(kShop, owner, {3500, 3500, 0, 270, 3770}, 3), CardWriter::Outcome::unconfirmed);
    ASSERT_TRUE(sim->set_fault(fault, false));
    EXPECT_EQ(prompter.kinds(), (std::vector<CardAsk>{CardAsk::earlier_unprinted, CardAsk::write_unconfirmed}));
    EXPECT_EQ(prompter.asked.back().text,
              QStringLiteral("카드기가 카드 기록을 확인하지 않았습니다!!\n결재는 저장되었습니다. 카드기를 확인하여 주세요.\n"
                             "기록되지 않은 자료는 다음 결재 때 \"누락\"으로 인쇄됩니다."));
    for (const auto& r : ledger.rows) EXPECT_EQ(r.check, 1) << r.ymd;
    // Nothing printed (a terminal answering "N" to all keeps the card in).
    const std::optional<CardImage> in = slot();
    // Depending on the fault the card is still in the slot or already out, so the slot is looked
    // at first.
    const CardImage card = in ? *in : ejected().back();
    EXPECT_TRUE(card.prints.empty());
  }
}

TEST_P(bonuscard_Flow, NothingToPrintSettlesTheVisitAndEjects) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 1000, 1, 5)));
  // No price, no gain and no use, so the visit yields no line to print.
  ledger.add(visit("2024.03.01", "   1", 0, 1000, 0, 0, 1000));
  // Marks the place in the command log from which the write's own commands are checked.
  const size_t before = commands().size();
  CardOwner owner{kShop, "000045", 1};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {1000, 1000, 0, 0, 1000}, 5), CardWriter::Outcome::nothing_to_print);
  // The visit still counts as printed; otherwise it would come back as an earlier unprinted one at
  // the next checkout.
  EXPECT_EQ(ledger.rows[0].check, 2);
  EXPECT_FALSE(slot());
  EXPECT_TRUE(ejected().back().prints.empty());
  EXPECT_FALSE(sent_any_of({"C70", "C80", "C81", "C40", "C50"}, before));
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_P(bonuscard_Flow, EarlierUnprintedVisitsWithoutPriceAndUseAreNotPrinted) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 3500, 2, 3)));
  // Has neither price nor use, so it gets no line, even though the desk agrees to print the
  // earlier visits.
  ledger.add(visit("2024.02.01", "   4", 0, 3000, 0, 0, 3000));
  ledger.add(visit("2024.02.10", "   1", 10000, 3000, 500, 0, 3500));
  ledger.add(visit("2024.03.01", "   3", 9000, 3500, 270, 0, 3770));
  prompter.answer = [](const CardMessage& m) { return m.what == CardAsk::earlier_unprinted ? Reply::yes : Reply::ok; };
  CardOwner owner{kShop, "000045", 2};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {3500, 3500, 0, 270, 3770}, 3), CardWriter::Outcome::written);
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::earlier_unprinted});
  EXPECT_EQ(prompter.asked[0].text, QStringLiteral("전에 인쇄하지 못한 자료가있습니다!!\n이 자료도 인쇄하겠습니까?"));
  const CardImage card = ejected().back();
  EXPECT_EQ(line(card, 4), on_card("04", QStringLiteral("2024.02.10 누락       500     3,500")));
  EXPECT_EQ(line(card, 5), on_card("05", QStringLiteral("2024.03.01 적립       270     3,770")));
  EXPECT_EQ(card.prints.size(), 2u);
  // Three lines were there and two were added; the visit passed over does not count.
  EXPECT_EQ(block_of(card).lines(), 5);
  // This includes the visit that was not printed, so it is not offered again.
  for (const auto& r : ledger.rows) EXPECT_EQ(r.check, 2) << r.ymd;
}

TEST_P(bonuscard_Flow, EarlierUnprintedVisitsRefusedArePassedOver) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 3500, 2, 3)));
  ledger.add(visit("2024.02.10", "   1", 10000, 3000, 500, 0, 3500));
  ledger.add(visit("2024.03.01", "   3", 9000, 3500, 270, 0, 3770));
  prompter.answer = [](const CardMessage&) { return Reply::no; };
  CardOwner owner{kShop, "000045", 2};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {3500, 3500, 0, 270, 3770}, 3), CardWriter::Outcome::written);
  const CardImage card = ejected().back();
  EXPECT_EQ(line(card, 4), on_card("04", QStringLiteral("2024.03.01 적립       270     3,770")));
  EXPECT_EQ(card.prints.size(), 1u);
  // Refusing is final: the earlier visit is marked like a printed one, and the question does not
  // return for it.
  for (const auto& r : ledger.rows) EXPECT_EQ(r.check, 2) << r.ymd;
}

TEST_P(bonuscard_Flow, AnotherShopsCustomerGetsItsShopOnEveryLine) {
  ASSERT_TRUE(put_in(card_with_block("654321", "000045", 500, 1, 2)));
  // The main screen asks first; "No" keeps the card and names the customer.
  prompter.answer = [](const CardMessage&) { return Reply::no; };
  const auto key = hall_cardread(*terminal, kShop, restart);
  ASSERT_TRUE(key);
  // The key carries the shop found on the card, not the desk's own, so the customer can be looked
  // up under the shop that issued it.
  EXPECT_EQ(key->id1, "654321");
  EXPECT_EQ(key->id2, "000045");
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::foreign_card});
  EXPECT_EQ(prompter.asked[0].text, QStringLiteral("타 회사 발행 카드입니다!!\n다른 카드를 사용하겠습니까?"));
  EXPECT_TRUE(slot()) << "the card stays in";
  // The card is kept, so polling for another one is not started again.
  EXPECT_EQ(restarted, 0);

  ledger.add(visit("2024.03.01", "   1", 10000, 500, 300, 200, 600, "654321"));
  CardOwner owner{"654321", "000045", 1};
  CardWriter writer(*terminal, ledger);
  // The desk's shop and the owner's shop are passed separately. Because they differ, the lines get
  // the shop ID at the end.
  EXPECT_EQ(writer.cardwrite(kShop, owner, {500, 500, 200, 300, 600}, 2), CardWriter::Outcome::written);
  const CardImage card = ejected().back();
  EXPECT_EQ(line(card, 3), on_card("03", QStringLiteral("2024.03.01 사용       200       300 654321")));
  EXPECT_EQ(line(card, 4), on_card("04", QStringLiteral("2024.03.01 적립       300       600 654321")));
  // The block keeps the shop of the customer, not that of the desk writing it.
  EXPECT_EQ(block_of(card).shop_first(), "654321");
}

TEST_P(bonuscard_Flow, AnotherShopsCardRejectedAtTheMainScreen) {
  ASSERT_TRUE(put_in(card_with_block("654321", "000045", 500, 1, 2)));
  prompter.answer = [](const CardMessage&) { return Reply::yes; };
  // "Yes" means using another card, so no key comes back, the card is ejected and the poll starts
  // again once.
  EXPECT_FALSE(hall_cardread(*terminal, kShop, restart));
  EXPECT_EQ(restarted, 1);
  EXPECT_FALSE(slot());
}

TEST_P(bonuscard_Flow, MainScreenLoadsItsOwnCardAndEjectsAnUnreadableOneSilently) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 500, 1, 2)));
  const auto key = hall_cardread(*terminal, kShop, restart);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->id1, kShop);
  EXPECT_EQ(key->id2, "000045");
  EXPECT_TRUE(slot());
  // A successful read leaves the card in, so the test has to take it out before inserting the
  // next.
  ASSERT_TRUE(sim->remove());

  // A blank card answers seven characters: unreadable here.
  ASSERT_TRUE(put_in());
  EXPECT_FALSE(hall_cardread(*terminal, kShop, restart));
  EXPECT_FALSE(slot());
  // No card at all: the reads fail; still only an eject.
  EXPECT_FALSE(hall_cardread(*terminal, kShop, restart));
  EXPECT_TRUE(prompter.asked.empty());
  // An unreadable card is ejected without restarting the poll, unlike one the user rejects.
  EXPECT_EQ(restarted, 0);
  // The eject command differs between the models.
  EXPECT_EQ(commands().back(), jst() ? "C30" : "C20");
}

TEST_P(bonuscard_Flow, MainScreenNoticesACardAndReadsIt) {
  CardPoller poll(*terminal, CardPoller::Window::main_screen);
  std::optional<CardKey> loaded;
  // Connected without a receiver object, the lambda runs directly when the signal is emitted, so
  // `loaded` is set before the tick that noticed the card returns.
  QObject::connect(&poll, &CardPoller::card_noticed,
                   [&] { loaded = hall_cardread(*terminal, kShop, [&] { poll.start(); }); });
  // With an empty slot a tick reports nothing.
  EXPECT_FALSE(poll.tick());
  ASSERT_TRUE(put_in(card_with_block(kShop, "000077", 0, 1, 0)));
  bool seen = false;
  // Allows about 400 ms, 20 tries with 20 ms between them, for the terminal to report the card.
  for (int i = 0; i < 20 && !seen; ++i) {
    seen = poll.tick();
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(seen);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->id2, "000077");
}

// The checkout's four checks: each asks; "Yes" rejects the card.
struct CheckCase {
  const char* name;
  std::string shop;
  std::string customer;
  long long balance;
  int card_number;
  int lines;
  // The one question this card is expected to raise.
  CardAsk asked;
};

TEST_P(bonuscard_Flow, EachFailedCheckoutCheckAsksAndYesRejects) {
  const std::vector<CheckCase> cases = {
      {"older_card", kShop, "000045", 3000, 2, 4, CardAsk::used_up},
      {"closed_card", kShop, "000045", 3000, 3, closed_card_lines, CardAsk::used_up},
      {"other_shop", "000999", "000045", 3000, 3, 4, CardAsk::other_shop},
      {"other_member", kShop, "000046", 3000, 3, 4, CardAsk::other_member},
      {"balance_differs", kShop, "000045", 2999, 3, 4, CardAsk::balance_differs},
  };
  // Expects card 3 with a balance of 3000. Each case departs from this in one respect, such as
  // card number 2 or a balance of 2999, so exactly one check can fail.
  const CheckoutCard customer{"", kShop, "000045", 3, 3000};
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.asked.clear();
    restarted = 0;
    ASSERT_TRUE(put_in(card_with_block(c.shop, c.customer, c.balance, c.card_number, c.lines)));
    prompter.answer = [](const CardMessage&) { return Reply::yes; };
    const CheckoutRead r = checkout_cardread(*terminal, customer, restart);
    EXPECT_EQ(r.result, CheckoutRead::Result::rejected);
    // A rejection ends the checks, and the single entry also shows that the earlier ones passed
    // without asking.
    EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{c.asked});
    EXPECT_EQ(restarted, 1);
    EXPECT_FALSE(slot()) << "rejected cards are ejected";

    // "No" goes on with the card: the line count comes from it.
    prompter.asked.clear();
    ASSERT_TRUE(put_in(card_with_block(c.shop, c.customer, c.balance, c.card_number, c.lines)));
    prompter.answer = [](const CardMessage&) { return Reply::no; };
    const CheckoutRead kept = checkout_cardread(*terminal, customer, restart);
    EXPECT_EQ(kept.result, CheckoutRead::Result::lines);
    // For the closed card the count is the closing value itself, passed on unchanged.
    EXPECT_EQ(kept.lines, c.lines);
    EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{c.asked});
    EXPECT_TRUE(slot());
    // The kept card has to go before the next case can insert its own.
    ASSERT_TRUE(sim->remove());
  }
}

TEST_P(bonuscard_Flow, ACardThatCannotBeReadAtCheckout) {
  const CheckoutCard customer{"", kShop, "000045", 3, 3000};
  prompter.answer = [](const CardMessage&) { return Reply::yes; };
  // No card was inserted, so the read itself fails; "Yes" ends it there, before any check of the
  // contents.
  EXPECT_EQ(checkout_cardread(*terminal, customer, restart).result, CheckoutRead::Result::rejected);
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::read_failed});
  EXPECT_EQ(prompter.asked[0].text, QStringLiteral("카드 읽기를 실패하였습니다!!\n다른 카드를 사용하겠습니까?"));

  // Kept anyway: every check fails on an answer without a block, and the
  // line-count box is left alone, so the card is not written.
  prompter.asked.clear();
  prompter.answer = [](const CardMessage&) { return Reply::no; };
  // With "No" each check asks in turn. All four are refused and the read still ends as unusable,
  // because without a block there is no line count to hand to the write.
  EXPECT_EQ(checkout_cardread(*terminal, customer, restart).result, CheckoutRead::Result::unusable);
  EXPECT_EQ(prompter.kinds(), (std::vector<CardAsk>{CardAsk::read_failed, CardAsk::used_up, CardAsk::other_shop,
                                                    CardAsk::other_member, CardAsk::balance_differs}));
}

TEST_P(bonuscard_Flow, ABlankCardRefusedAtCheckoutIsEjected) {
  ASSERT_TRUE(put_in());
  const CheckoutCard customer{"", kShop, "000045", 0, 0};
  // No answer is set here, so the prompter's own default applies.
  EXPECT_EQ(checkout_cardread(*terminal, customer, restart).result, CheckoutRead::Result::rejected)
      << "Cancel is the default";
  EXPECT_EQ(restarted, 1);
  EXPECT_FALSE(slot());
}

TEST_P(bonuscard_Flow, ANegativeBalanceIsNotWrittenAndTheVisitStaysUnprinted) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 1000, 1, 3)));
  ledger.add(visit("2024.03.01", "   1", 500, 1000, 50, 1000, -450));
  const size_t before = commands().size();
  CardOwner owner{kShop, "000045", 1};
  CardWriter writer(*terminal, ledger);
  // The use takes 1000 to 0 and -450 leaves the balance negative, which a block head cannot hold.
  // The write must find this out before printing, or the card would show lines that its data does
  // not match.
  EXPECT_EQ(writer.cardwrite(kShop, owner, {1000, 1000, 1000, -450, -450}, 3), CardWriter::Outcome::not_writable);
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::cannot_write});
  EXPECT_TRUE(prompter.asked[0].text.contains(QStringLiteral("-450")));
  EXPECT_EQ(ledger.rows[0].check, 1);
  // Nothing was written, so no card number is stored either.
  EXPECT_TRUE(ledger.stored_remakes.empty());
  EXPECT_FALSE(sent_any_of({"C70", "C80", "C81", "C40", "C50"}, before));
  EXPECT_FALSE(slot());
  // The ejected card still has its old balance of 1000.
  const ReadAnswer unchanged = block_of(ejected().back());
  EXPECT_EQ(unchanged.balance(), 1000);
}

TEST_P(bonuscard_Flow, AWriteWithoutASettledVisitOnlyEjects) {
  ASSERT_TRUE(put_in(card_with_block(kShop, "000045", 1000, 1, 3)));
  ledger.add(visit("2024.03.01", "   1", 500, 1000, 50, 0, 1050));
  // visit() makes settled rows, so the state is set back by hand. The ledger then returns no visit
  // at all for this customer.
  ledger.rows[0].check = 0;  // not settled
  const size_t before = commands().size();
  CardOwner owner{kShop, "000045", 1};
  CardWriter writer(*terminal, ledger);
  EXPECT_EQ(writer.cardwrite(kShop, owner, {1000, 1000, 0, 50, 1050}, 3), CardWriter::Outcome::no_visit);
  // The eject is allowed, but none of these commands may appear once the write has started.
  EXPECT_FALSE(sent_any_of({"C70", "C80", "C81", "C40", "C50"}, before));
  EXPECT_FALSE(slot());
  EXPECT_EQ(ledger.rows[0].check, 0);
}

// Runs each test above on both models, named after the model.
INSTANTIATE_TEST_SUITE_P(Models, bonuscard_Flow, ::testing::Values(Model::jst7500, Model::kb101s), model_name);

}  // namespace
}  // namespace velmo::card::testing
