// bonuscard_Planning a card write: which entries, which lines, which blocks.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "bonuscard/block.h"
#include "bonuscard/cardwrite.h"
#include "common/cp949.h"

namespace velmo::card {
namespace {

const std::string kShop = "000123";

QString text_of(const PlannedEntry& e) { return velmo::cp949::decode(e.text); }

// One entry in a readable form: "[block card/lines] command text".
QString describe(const PlannedEntry& e) {
  QString s;
  if (e.block) {
    const ReadAnswer a(std::string("\x02P0000", 6) + *e.block);
    s += QStringLiteral("[%1/%2] ").arg(*a.card_number()).arg(*a.lines());
  }
  return s + QString::fromStdString(e.command) + ' ' + text_of(e);
}

QStringList describe(const CardPlan& p) {
  QStringList l;
  for (const auto& e : p.entries) l << describe(e);
  return l;
}

QString header() { return QStringLiteral("  ___일자____적요____보너스______누적_____비고"); }
QString reissue(int n) { return QString(35, ' ') + QStringLiteral("<재발급:%1>").arg(n, 2); }

VisitRow visit(const char* ymd, double price, double bounus, double use, double stock2,
               const std::string& id1 = kShop) {
  VisitRow v;
  v.ymd = ymd;
  v.workno = "   1";
  v.id1 = id1;
  v.id2 = "000045";
  v.price = price;
  v.bounus = bounus;
  v.use = use;
  v.stock2 = stock2;
  v.check = 1;
  return v;
}

PlanInput input(int lines_on_card, int remake, CheckoutFigures f) {
  PlanInput in;
  in.own_shop = kShop;
  in.owner = {kShop, "000045", remake};
  in.ymd = "2024.03.01";
  in.figures = f;
  in.lines_on_card = lines_on_card;
  return in;
}

struct PlanCase {
  const char* name;
  PlanInput in;
  QStringList expected;
  int remake_after;
};

class bonuscard_Planning : public ::testing::TestWithParam<PlanCase> {};

TEST_P(bonuscard_Planning, GivesTheEntriesInOrder) {
  const PlanCase& c = GetParam();
  const auto plan = plan_cardwrite(c.in);
  ASSERT_TRUE(plan);
  EXPECT_EQ(describe(*plan), c.expected);
  EXPECT_EQ(plan->remake, c.remake_after);
}

PlanInput with_earlier(PlanInput in, std::vector<VisitRow> earlier) {
  in.earlier = std::move(earlier);
  return in;
}

PlanInput foreign(PlanInput in) {
  in.owner.id1 = "654321";
  return in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, bonuscard_Planning,
    ::testing::Values(
        // A blank card for a customer who never had one: header first, card 1,
        // re-issue count 0, the visit's lines from line 01.
        PlanCase{"new_card_for_remake_0",
                 input(0, 0, {3000, 3000, 2000, 400, 1400}),
                 {QStringLiteral("[1/2] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(0),
                  QStringLiteral("C8026 ") + header(),
                  QStringLiteral("C80 012024.03.01 사용     2,000     1,000"),
                  QStringLiteral("C80 022024.03.01 적립       400     1,400")},
                 1},
        // 24 lines on the card: "사용" is line 25 and closes the card (32);
        // the new card's header follows and "적립" is its line 01.
        PlanCase{"rollover_after_line_25",
                 input(24, 3, {3000, 3000, 2000, 400, 1400}),
                 {QStringLiteral("[3/32] C80 252024.03.01 사용     2,000     1,000"),
                  QStringLiteral("[4/1] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(3),
                  QStringLiteral("C8026 ") + header(),
                  QStringLiteral("C80 012024.03.01 적립       400     1,400")},
                 4},
        // The last line of a card fills it: a new card with a header only.
        PlanCase{"last_line_fills_the_card",
                 input(24, 1, {0, 0, 0, 500, 500}),
                 {QStringLiteral("[1/32] C80 252024.03.01 적립       500       500"),
                  QStringLiteral("[2/0] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(1),
                  QStringLiteral("C8026 ") + header()},
                 2},
        // Nothing to print on a card with lines: no entries.
        PlanCase{"nothing_to_print", input(5, 1, {1000, 1000, 0, 0, 1000}), {}, 1},
        // Earlier unprinted visits come first as "누락": bonus - use, and
        // that visit's balance after it.
        PlanCase{"missed_visits_first",
                 with_earlier(input(3, 2, {1300, 1300, 0, 270, 1570}),
                              {visit("2024.02.01", 10000, 500, 200, 1300)}),
                 {QStringLiteral("[2/5] C80 042024.02.01 누락       300     1,300"),
                  QStringLiteral("C80 052024.03.01 적립       270     1,570")},
                 2},
        // A corrected carried-over balance: "조정" by the difference, and the
        // bonus used counts from the corrected balance.
        PlanCase{"correction_then_use",
                 input(7, 1, {5000, 3000, 1000, 0, 4000}),
                 {QStringLiteral("[1/9] C80 082024.03.01 조정     2,000     5,000"),
                  QStringLiteral("C80 092024.03.01 사용     1,000     4,000")},
                 1},
        PlanCase{"correction_downwards",
                 input(2, 1, {500, 3000, 0, 0, 500}),
                 {QStringLiteral("[1/3] C80 032024.03.01 조정    -2,500       500")},
                 1},
        // A customer of another shop: its shop ID ends every ledger line.
        PlanCase{"other_shops_customer",
                 foreign(with_earlier(input(1, 1, {0, 0, 0, 100, 600}),
                                      {visit("2024.02.01", 1000, 500, 0, 500, "654321")})),
                 {QStringLiteral("[1/3] C80 022024.02.01 누락       500       500 654321"),
                  QStringLiteral("C80 032024.03.01 적립       100       600 654321")},
                 1},
        // A fractional earned bonus shows rounded; the balance is whole.
        PlanCase{"earned_with_fraction",
                 input(1, 1, {1000, 1000, 333, 260.01, 927.01}),
                 {QStringLiteral("[1/3] C80 022024.03.01 사용       333       667"),
                  QStringLiteral("C80 032024.03.01 적립       260       927")},
                 1},
        // After card 99 comes card 1 again.
        PlanCase{"card_number_wraps",
                 input(0, 99, {0, 0, 0, 10, 10}),
                 {QStringLiteral("[1/1] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(0),
                  QStringLiteral("C8026 ") + header(), QStringLiteral("C80 012024.03.01 적립        10        10")},
                 1},
        // A closed card kept at checkout (or a count no card has) leaves no
        // room: the lines go on a new card.
        PlanCase{"closed_card_kept",
                 input(closed_card_lines, 2, {0, 0, 0, 10, 10}),
                 {QStringLiteral("[3/1] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(2),
                  QStringLiteral("C8026 ") + header(), QStringLiteral("C80 012024.03.01 적립        10        10")},
                 3},
        PlanCase{"closed_card_nothing_to_print", input(closed_card_lines, 2, {10, 10, 0, 0, 10}), {}, 2},
        // A new card with nothing of this visit to print still gets its header.
        PlanCase{"new_card_nothing_else",
                 input(0, 1, {10, 10, 0, 0, 10}),
                 {QStringLiteral("[2/0] C8128 ID:123h45"), QStringLiteral("C8028 ") + reissue(1),
                  QStringLiteral("C8026 ") + header()},
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(bonuscard_Planning, TwentyFiveMissedVisitsFillOneCardAndStartTheNext) {
  std::vector<VisitRow> earlier;
  for (int i = 0; i < 26; ++i) earlier.push_back(visit("2024.01.01", 100, 10, 0, 10.0 * (i + 1)));
  const auto plan = plan_cardwrite(with_earlier(input(0, 5, {260, 260, 0, 0, 260}), earlier));
  ASSERT_TRUE(plan);
  // Header, 25 lines, header, 1 line.
  ASSERT_EQ(plan->entries.size(), 3u + 25u + 3u + 1u);
  EXPECT_EQ(plan->entries[0].command, "C8128");
  EXPECT_EQ(plan->entries[28].command, "C8128");
  EXPECT_EQ(text_of(plan->entries[27]).left(2), QStringLiteral("25"));
  EXPECT_EQ(text_of(plan->entries[31]).left(2), QStringLiteral("01"));
  EXPECT_EQ(describe(plan->entries[0]).left(6), QStringLiteral("[6/32]"));
  EXPECT_EQ(describe(plan->entries[28]).left(5), QStringLiteral("[7/1]"));
  EXPECT_EQ(plan->remake, 7);
}

TEST(bonuscard_Planning, BlocksCarryTheKeyAndTheWholeBalance) {
  const auto plan = plan_cardwrite(input(4, 2, {1000, 1000, 0, 0.5, 1000.5}));
  ASSERT_TRUE(plan);
  ASSERT_EQ(plan->entries.size(), 1u);
  const ReadAnswer a(std::string("\x02P0000", 6) + *plan->entries[0].block);
  EXPECT_EQ(a.shop_first(), kShop);
  EXPECT_EQ(a.shop_second(), kShop);
  EXPECT_EQ(a.customer(), "000045");
  EXPECT_EQ(a.balance(), 1001) << "halves away from zero";
  EXPECT_EQ(plan->entries[0].block->size(), 45u);
}

TEST(bonuscard_Planning, ABalanceTheCardCannotHoldIsNotPlanned) {
  EXPECT_FALSE(plan_cardwrite(input(4, 2, {1000, 1000, 1000, -100, -100})));
  PlanInput bad = input(4, 2, {0, 0, 0, 10, 10});
  bad.owner.id2 = "45";
  EXPECT_FALSE(plan_cardwrite(bad));
}

TEST(bonuscard_LineTexts, AreAsTheCardPrintsThem) {
  EXPECT_EQ(card_number_line("000123", "000045"), "ID:123h45");
  EXPECT_EQ(card_number_line("000000", "100000"), "ID:0h100000");
  EXPECT_EQ(velmo::cp949::decode(reissue_line(1)), reissue(0));
  EXPECT_EQ(velmo::cp949::decode(reissue_line(12)), QString(35, ' ') + QStringLiteral("<재발급:11>"));
  EXPECT_EQ(velmo::cp949::decode(column_header()), header());
}

TEST(bonuscard_LineTexts, AmountsAreRightAlignedWithSeparatorsAndBlankWhenZero) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "         "},         {0.4, "         "},        {1234, "    1,234"},
      {-1500, "   -1,500"},       {1234567, "1,234,567"},    {260.01, "      260"},
      {0.5, "        1"},         {-0.5, "       -1"},       {999, "      999"},
      {-9999999, "-9,999,999"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(amount_text(amount), text) << amount;
}

}  // namespace
}  // namespace velmo::card
