// The front desk's rules over real tables in a scratch folder.
#include "frontdesk/desk.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <chrono>
#include <memory>
#include <random>
#include <set>

#include "fixture_tables.h"
#include "frontdesk/rowtext.h"

namespace velmo {
namespace {

using testing::must;
using testing::Put;
using testing::Tables;

TEST(CustomerNumber, TypedTextBecomesSixDigitsOrNothing) {
  const struct { const char* typed; const char* number; } cases[] = {
      {"12", "000012"},    {"1234567", "234567"}, {"  7 ", "000007"}, {"000042", "000042"},
      {"0", ""},           {"000", ""},           {"", ""},           {"   ", ""},
      {"abc", ""},         {"-5", ""},            {"12ab", "000012"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(customer_number(QString::fromUtf8(c.typed)), QString::fromUtf8(c.number)) << c.typed;
}

TEST(EarnedBonus, PriceTimesPointOverHundredHalvesAwayFromZero) {
  const struct { long price, point, bonus; } cases[] = {
      {12345, 5, 617}, {15000, 3, 450}, {10000, 5, 500}, {10, 5, 1},
      {30, 5, 2},      {29, 5, 1},      {0, 10, 0},      {9999999, 100, 9999999},
      {-10, 5, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(earned_bonus(c.price, c.point), c.bonus) << c.price;
}

TEST(RemainingText, HoursAndMinutesRightAlignedInTwo) {
  const struct { long minutes; const char* text; } cases[] = {
      {65, " 1: 5"}, {130, " 2:10"}, {0, " 0: 0"}, {59, " 0:59"}, {600, "10: 0"}, {999, "16:39"},
  };
  for (const auto& c : cases) EXPECT_EQ(remaining_text(c.minutes), QString(c.text));
}

// A desk over scratch tables; own shop 000001, work date 2026.12.22.
struct Desk : ::testing::Test {
  Tables t;
  FrontDesk desk{FrontTables{*t.member1, *t.card, *t.work1, *t.work2}, "000001", "2026.12.22"};

  Course course(const char* name, long price, long point, long time) {
    return Course{QString::fromUtf8(name), price, point, time};
  }
  QString visit_no() const { return cp949::decode(t.card->text("workno")); }
  QString visit_day() const { return row::text(*t.card, "ymd"); }

  // The visit row against the sums over its charged lines, read afresh.
  void expect_totals_match(const char* where) {
    ASSERT_TRUE(row::on_row(*t.card)) << where;
    auto all = t.open("workdata/work.dbf");
    long price = 0, bonus = 0;
    const std::string ymd = t.card->text("ymd"), no = t.card->text("workno");
    for (all.first(); !all.eof(); all.next()) {
      if (all.text("ymd") != ymd || all.text("workno") != no) continue;
      if (row::number(all, "service") != 0) continue;
      price += row::number(all, "price");
      bonus += row::number(all, "bounus");
    }
    EXPECT_EQ(row::number(*t.card, "price"), price) << where;
    EXPECT_EQ(row::number(*t.card, "bounus"), bonus) << where;
  }
  long count(xbase::Cursor& c) {
    long n = 0;
    for (c.first(); !c.eof(); c.next()) ++n;
    c.first();
    return n;
  }
};

TEST_F(Desk, UnknownNumberIsRefusedAndKeepsTheLastNumber) {
  testing::add_customer(t, "000001", "000012", "김철수");
  ASSERT_EQ(desk.load("12").what, FrontDesk::Load::loaded);
  EXPECT_EQ(desk.last_number(), "000012");
  EXPECT_EQ(desk.load("77").what, FrontDesk::Load::not_found);
  EXPECT_EQ(desk.last_number(), "000012");
  EXPECT_EQ(row::text(*t.member1, "id2"), "000012");  // still the loaded customer
  // A customer of another shop with the same number is not the own shop's.
  testing::add_customer(t, "000009", "000077", "이영희");
  EXPECT_EQ(desk.load("77").what, FrontDesk::Load::not_found);
}

TEST_F(Desk, PendingShopLoadsOrCreatesUnderThatShop) {
  desk.set_pending_shop("000009");
  ASSERT_EQ(desk.load("5").what, FrontDesk::Load::loaded);
  EXPECT_EQ(desk.pending_shop(), "");  // used up by a successful load
  EXPECT_EQ(row::text(*t.member1, "id1"), "000009");
  EXPECT_EQ(row::text(*t.member1, "id2"), "000005");
  EXPECT_EQ(row::text(*t.member1, "date1"), "2026.12.22");
  EXPECT_EQ(row::text(*t.card, "id1"), "000009");
  auto again = t.open("basedata/member1.dbf");
  EXPECT_EQ(count(again), 1);
}

TEST_F(Desk, NewVisitsNumberTheDayFromOneRightAligned) {
  testing::add_customer(t, "000001", "000001", "가", 3000);
  testing::add_customer(t, "000001", "000002", "나");
  // Another day's visits do not count for today.
  Put(*t.card).t("ymd", "2026.12.21").t("workno", "   7").t("id1", "000009").t("id2", "000001")
      .n("check", 1);
  ASSERT_EQ(desk.load("1").what, FrontDesk::Load::loaded);
  EXPECT_EQ(visit_no(), "   1");
  EXPECT_EQ(visit_day(), "2026.12.22");
  EXPECT_EQ(row::number(*t.card, "stock1"), 3000);
  EXPECT_EQ(row::number(*t.card, "stock2"), 3000);
  ASSERT_EQ(desk.load("2").what, FrontDesk::Load::loaded);
  EXPECT_EQ(visit_no(), "   2");
  // Coming back resumes the open visit instead of opening a third.
  ASSERT_EQ(desk.load("1").what, FrontDesk::Load::loaded);
  EXPECT_EQ(visit_no(), "   1");
  auto all = t.open("workdata/card.dbf");
  EXPECT_EQ(count(all), 3);
}

// Another workstation appended the same new number between our reading the
// day's highest and our append: the earlier row keeps it, ours moves up.
TEST_F(Desk, SameNewNumberFromTwoWorkstationsMovesTheLaterRowUp) {
  Put(*t.card).t("ymd", "2026.12.22").t("workno", "   1").t("id1", "000001").t("id2", "000077");
  Put(*t.card).t("ymd", "2026.12.22").t("workno", "   1").t("id1", "000001").t("id2", "000005");
  ASSERT_TRUE(desk.settle_visit_number().ok());
  EXPECT_EQ(visit_no(), "   2");
  EXPECT_EQ(row::text(*t.card, "id2"), "000005");
  t.card->seek("2026.12.22   1");
  EXPECT_EQ(row::text(*t.card, "id2"), "000077");  // the first one kept its number
  // No conflict: nothing moves.
  t.card->seek("2026.12.22   2");
  ASSERT_TRUE(desk.settle_visit_number().ok());
  EXPECT_EQ(visit_no(), "   2");

  testing::add_customer(t, "000001", "000042", "먼저");
  testing::add_customer(t, "000001", "000042", "나중");
  ASSERT_TRUE(desk.settle_customer_number().ok());
  EXPECT_EQ(row::text(*t.member1, "id2"), "000043");
  EXPECT_EQ(row::text(*t.member1, "name"), "나중");
}

TEST_F(Desk, OldestOpenVisitIsResumedEvenFromAnEarlierDay) {
  testing::add_customer(t, "000001", "000003", "다");
  Put(*t.card).t("ymd", "2026.12.20").t("workno", "   4").t("id1", "000001").t("id2", "000003")
      .n("check", 0);
  Put(*t.card).t("ymd", "2026.12.01").t("workno", "  12").t("id1", "000001").t("id2", "000003")
      .n("check", 0);
  Put(*t.card).t("ymd", "2026.11.01").t("workno", "   1").t("id1", "000001").t("id2", "000003")
      .n("check", 1);  // settled: never resumed
  ASSERT_EQ(desk.load("3").what, FrontDesk::Load::loaded);
  EXPECT_EQ(visit_day(), "2026.12.01");
  EXPECT_EQ(visit_no(), "  12");
  EXPECT_TRUE(t.card->order().size() > 0);
}

TEST_F(Desk, LoadRecomputesTotalsAndMinutesFromTheLines) {
  testing::add_customer(t, "000001", "000004", "라");
  Put(*t.card).t("ymd", "2026.12.22").t("workno", "   1").t("id1", "000001").t("id2", "000004")
      .n("price", 999).n("bounus", 99).n("use", 50);
  auto line = [&](long service, long price, long bonus, long time, long done) {
    Put(*t.work1).t("id1", "000001").t("id2", "000004").t("ymd", "2026.12.22")
        .t("workno", "   1").t("menu", "커트").n("service", service).n("price", price)
        .n("bounus", bonus).n("time", time).n("done", done);
  };
  line(0, 10000, 500, 30, 0);
  line(1, 20000, 600, 40, 0);  // free: minutes count, money does not
  line(0, 5000, 100, 20, 1);   // finished: money counts, minutes do not
  // Another visit of the same number on another day is not this visit.
  Put(*t.work1).t("id1", "000001").t("id2", "000004").t("ymd", "2026.12.01").t("workno", "   1")
      .n("price", 7777).n("time", 9);
  auto r = desk.load("4");
  ASSERT_EQ(r.what, FrontDesk::Load::loaded);
  EXPECT_FALSE(r.lists_empty);
  EXPECT_EQ(desk.visit_price(), 15000);
  EXPECT_EQ(desk.visit_bonus(), 600);
  EXPECT_EQ(row::number(*t.card, "use"), 0);
  EXPECT_EQ(desk.minutes(), 70);
  EXPECT_EQ(desk.remaining_display(), " 1:10");
  EXPECT_EQ(count(*t.work1), 2);
  EXPECT_EQ(count(*t.work2), 1);
}

// A visit table that refuses part of the new visit row (here: an old table
// without the field `stock2`): the load says it failed and no customer
// counts as loaded, so nothing can be ordered onto a half-made row.
TEST_F(Desk, FailedVisitOpeningIsReportedNotLoaded) {
  testing::add_customer(t, "000001", "000012", "김");
  auto fields = testing::card_fields();
  fields.erase(fields.begin() + 8);  // stock2
  testing::must(xbase::create_table(t.path("workdata/oldcard.dbf"), fields, {testing::tag("workno", "ymd+workno")}),
                "oldcard");
  xbase::Cursor card = t.open("workdata/oldcard.dbf");
  card.set_order("workno");
  FrontDesk d{FrontTables{*t.member1, card, *t.work1, *t.work2}, "000001", "2026.12.22"};
  const auto r = d.load("12");
  EXPECT_EQ(r.what, FrontDesk::Load::failed);
  EXPECT_FALSE(r.status.ok());
  EXPECT_FALSE(d.loaded());
  EXPECT_FALSE(d.order(course("커트", 10000, 5, 30), "").ok());
}

TEST_F(Desk, ZeroLettersOrNothingClearTheScreen) {
  testing::add_customer(t, "000001", "000012", "김");
  for (const char* typed : {"0", "abc", ""}) {
    ASSERT_EQ(desk.load("12").what, FrontDesk::Load::loaded);
    desk.order(course("커트", 10000, 5, 30), "");
    desk.set_pending_shop("000005");
    EXPECT_EQ(desk.load(typed).what, FrontDesk::Load::cleared);
    EXPECT_FALSE(desk.loaded());
    EXPECT_EQ(desk.last_number(), "");
    EXPECT_EQ(desk.remaining_display(), "  :  ");
    EXPECT_EQ(desk.visit_price(), 0);
    EXPECT_FALSE(row::on_row(*t.work1));
    EXPECT_FALSE(row::on_row(*t.work2));
    EXPECT_EQ(desk.pending_shop(), "000005");  // a clear leaves it
    desk.set_pending_shop("");
  }
}

TEST_F(Desk, OrderingAppendsALineAndRaisesTheVisit) {
  testing::add_customer(t, "000001", "000001", "가");
  ASSERT_EQ(desk.load("1").what, FrontDesk::Load::loaded);
  ASSERT_TRUE(desk.order(course("펌", 15000, 3, 40), "박디자").ok());
  EXPECT_EQ(desk.visit_price(), 15000);
  EXPECT_EQ(desk.visit_bonus(), 450);
  ASSERT_TRUE(row::on_row(*t.work1));
  EXPECT_EQ(row::text(*t.work1, "menu"), "펌");
  EXPECT_EQ(row::number(*t.work1, "bounus"), 450);
  EXPECT_EQ(row::text(*t.work1, "worker"), "박디자");
  EXPECT_EQ(row::text(*t.work1, "workno"), "1");
  EXPECT_EQ(t.work1->text("workno"), "   1");
  EXPECT_EQ(row::text(*t.work1, "id2"), "000001");
  EXPECT_EQ(desk.remaining_display(), " 0:40");
  // 40 minutes waiting, then a 90-minute course.
  ASSERT_TRUE(desk.order(course("염색", 12345, 5, 90), "").ok());
  EXPECT_EQ(desk.minutes(), 130);
  EXPECT_EQ(desk.remaining_display(), " 2:10");
  EXPECT_EQ(desk.visit_bonus(), 450 + 617);
  // The same course twice is two lines.
  ASSERT_TRUE(desk.order(course("염색", 12345, 5, 90), "").ok());
  EXPECT_EQ(count(*t.work1), 3);
  expect_totals_match("after orders");
}

// The visit's price and bonus hold seven places: an order or an "Sv"
// untick that would pass 9,999,999 is refused with nothing written, and the
// totals keep matching the lines.
TEST_F(Desk, TotalsPastSevenPlacesAreRefusedBeforeAnythingIsWritten) {
  testing::add_customer(t, "000001", "000012", "김철수");
  ASSERT_EQ(desk.load("12").what, FrontDesk::Load::loaded);
  ASSERT_TRUE(desk.order(course("풀코스", 9'000'000, 0, 10), "").ok());
  ASSERT_TRUE(desk.order(course("샴푸", 20'000, 0, 10), "").ok());
  ASSERT_TRUE(desk.set_service(Lines::waiting, true).ok());  // the current line: 샴푸, now free
  ASSERT_TRUE(desk.order(course("펌", 990'000, 0, 10), "").ok());  // 9,990,000
  const struct { const char* name; long price, point; bool fits; } orders[] = {
      {"커트", 9'999, 0, true},  {"커트", 10'000, 0, false}, {"커트", 9'999'999, 0, false},
      {"고가", 9'999, 100, true},  // bonus 9,999 on a visit bonus of 0
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.price);
    EXPECT_EQ(desk.order_fits(course(o.name, o.price, o.point, 5)), o.fits);
  }
  const long lines = count(*t.work1);
  const long minutes = desk.minutes();
  EXPECT_FALSE(desk.order(course("커트", 10'000, 0, 5), "").ok());
  EXPECT_EQ(count(*t.work1), lines);
  EXPECT_EQ(desk.minutes(), minutes);
  EXPECT_EQ(desk.visit_price(), 9'990'000);
  expect_totals_match("after the refused order");

  // Unticking the free 20,000 would make 10,010,000.
  for (t.work1->first(); !t.work1->eof() && row::number(*t.work1, "service") == 0; t.work1->next()) {
  }
  ASSERT_FALSE(t.work1->eof());
  EXPECT_FALSE(desk.untick_fits(Lines::waiting));
  EXPECT_FALSE(desk.set_service(Lines::waiting, false).ok());
  EXPECT_EQ(row::number(*t.work1, "service"), 1);
  expect_totals_match("after the refused untick");
  // Deleting a line still brings the visit down to what is left.
  t.work1->first();
  ASSERT_TRUE(desk.delete_line(Lines::waiting).ok());
  expect_totals_match("after a delete");
}

TEST_F(Desk, OrderingWithoutACustomerIsRefused) {
  EXPECT_FALSE(desk.order(course("커트", 10000, 5, 30), "").ok());
  auto all = t.open("workdata/work.dbf");
  EXPECT_EQ(count(all), 0);
}

TEST_F(Desk, ServiceTickTakesTheLineOutOfTheTotalsAndUntickPutsItBack) {
  testing::add_customer(t, "000001", "000001", "가");
  desk.load("1");
  desk.order(course("샴푸", 3000, 10, 10), "");
  desk.order(course("커트", 10000, 5, 30), "");
  // The cursor stands on the new line (10,000 with bonus 500).
  ASSERT_EQ(row::number(*t.work1, "price"), 10000);
  ASSERT_TRUE(desk.set_service(Lines::waiting, true).ok());
  EXPECT_EQ(desk.visit_price(), 3000);
  EXPECT_EQ(desk.visit_bonus(), 300);
  EXPECT_EQ(row::number(*t.work1, "service"), 1);
  // Ticking again changes nothing.
  ASSERT_TRUE(desk.set_service(Lines::waiting, true).ok());
  EXPECT_EQ(desk.visit_price(), 3000);
  ASSERT_TRUE(desk.set_service(Lines::waiting, false).ok());
  EXPECT_EQ(desk.visit_price(), 13000);
  EXPECT_EQ(desk.visit_bonus(), 800);
  expect_totals_match("after untick");
}

TEST_F(Desk, DeletingLines) {
  testing::add_customer(t, "000001", "000001", "가");
  desk.load("1");
  desk.order(course("커트", 10000, 5, 30), "");
  desk.order(course("펌", 20000, 5, 60), "");
  desk.order(course("샴푸", 3000, 0, 10), "");
  ASSERT_EQ(desk.minutes(), 100);
  // A ticked line: totals stay, minutes drop.
  desk.set_service(Lines::waiting, true);  // on 샴푸
  ASSERT_EQ(desk.line_menu(Lines::waiting), "샴푸");
  ASSERT_TRUE(desk.delete_line(Lines::waiting).ok());
  EXPECT_EQ(desk.visit_price(), 30000);
  EXPECT_EQ(desk.minutes(), 90);
  // A finished charged line: the total drops, minutes stay.
  t.work1->first();  // 커트
  desk.move_to_finished();
  ASSERT_EQ(desk.minutes(), 60);
  ASSERT_EQ(desk.line_menu(Lines::finished), "커트");
  ASSERT_TRUE(desk.delete_line(Lines::finished).ok());
  EXPECT_EQ(desk.visit_price(), 20000);
  EXPECT_EQ(desk.visit_bonus(), 1000);
  EXPECT_EQ(desk.minutes(), 60);
  EXPECT_FALSE(row::on_row(*t.work2));
  EXPECT_EQ(count(*t.work1), 1);
  expect_totals_match("after deletes");
  // Nothing current: nothing happens.
  EXPECT_TRUE(desk.delete_line(Lines::finished).ok());
  EXPECT_EQ(desk.visit_price(), 20000);
}

TEST_F(Desk, MovingLinesChangesMinutesOnly) {
  testing::add_customer(t, "000001", "000001", "가");
  desk.load("1");
  desk.order(course("커트", 10000, 5, 30), "");
  desk.order(course("펌", 20000, 5, 60), "");
  t.work1->first();
  ASSERT_TRUE(desk.move_to_finished().ok());
  EXPECT_EQ(desk.minutes(), 60);
  EXPECT_EQ(desk.visit_price(), 30000);
  EXPECT_EQ(count(*t.work1), 1);
  EXPECT_EQ(count(*t.work2), 1);
  EXPECT_EQ(row::number(*t.work2, "done"), 1);
  ASSERT_TRUE(desk.move_to_waiting().ok());
  EXPECT_EQ(desk.minutes(), 90);
  EXPECT_EQ(desk.visit_price(), 30000);
  EXPECT_EQ(count(*t.work2), 0);
  expect_totals_match("after moves");
}

TEST_F(Desk, CounterStaysWithinZeroAndNineHundredNinetyNine) {
  testing::add_customer(t, "000001", "000001", "가");
  desk.load("1");
  desk.order(course("커트", 10000, 5, 2), "");
  desk.tick_minute();
  desk.tick_minute();
  desk.tick_minute();  // already 0: stays
  EXPECT_EQ(desk.minutes(), 0);
  desk.order(course("펌", 10000, 5, 30), "");
  desk.tick_minute();
  EXPECT_EQ(desk.minutes(), 29);
  // Finishing the 30-minute line after one minute ran: not below zero.
  desk.move_to_finished();
  desk.move_to_finished();
  EXPECT_EQ(desk.minutes(), 0);
  EXPECT_EQ(desk.remaining_display(), " 0: 0");
  for (int i = 0; i < 6; ++i) desk.order(course("긴코스", 1000, 0, 200), "");
  EXPECT_EQ(desk.minutes(), 999);
  EXPECT_EQ(desk.remaining_display(), "16:39");
}

TEST_F(Desk, ListsFollowTheVisitRowCardStandsOn) {
  testing::add_customer(t, "000001", "000001", "가");
  testing::add_customer(t, "000001", "000002", "나");
  desk.load("1");
  desk.order(course("커트", 10000, 5, 30), "");
  const uint32_t first_visit = t.card->recno();
  desk.load("2");
  desk.order(course("펌", 20000, 5, 60), "");
  desk.order(course("샴푸", 3000, 5, 10), "");
  EXPECT_EQ(count(*t.work1), 2);
  t.card->go(first_visit);
  EXPECT_EQ(count(*t.work1), 1);
  EXPECT_EQ(desk.line_menu(Lines::waiting), "커트");
}

TEST_F(Desk, NewCustomerNumbers) {
  EXPECT_EQ(desk.next_customer_number(), "000001");
  testing::add_customer(t, "000001", "000041", "가");
  testing::add_customer(t, "000001", "000007", "나");
  testing::add_customer(t, "000002", "000300", "다");  // another shop
  EXPECT_EQ(desk.next_customer_number(), "000042");
  QString taken;
  ASSERT_TRUE(desk.add_customer(&taken).ok());
  EXPECT_EQ(taken, "000042");
  EXPECT_EQ(row::text(*t.member1, "id2"), "000042");
  EXPECT_EQ(row::text(*t.member1, "id1"), "000001");
  EXPECT_EQ(row::text(*t.member1, "date1"), "2026.12.22");
  EXPECT_EQ(row::text(*t.member1, "date2"), "2026.12.22");
  EXPECT_EQ(desk.next_customer_number(), "000043");
  // The top number deleted: given out again.
  t.member1->seek("000001000042");
  ASSERT_TRUE(t.member1->found());
  t.member1->mark_deleted();
  EXPECT_EQ(desk.next_customer_number(), "000042");
  testing::add_customer(t, "000001", "999999", "라");
  EXPECT_EQ(desk.next_customer_number(), "");  // would wrap to 000000
  ASSERT_TRUE(desk.add_customer(&taken).ok());
  EXPECT_EQ(taken, "");  // and nothing is appended
}

// A customer row deleted in the table browser leaves its phone and visit
// rows; the next new customer must not inherit them.
TEST_F(Desk, NewCustomerNumbersAreAboveThoseOfPhoneAndVisitRows) {
  must(xbase::create_table(t.path("basedata/tel.dbf"),
                           {{"id1", 'C', 6}, {"id2", 'C', 6}, {"ddd", 'C', 3}, {"tel", 'C', 12}, {"note", 'C', 20}},
                           {testing::tag("id", "id1+id2")}),
       "tel");
  auto tel = t.open("basedata/tel.dbf");
  struct Case {
    const char* what;
    const char* table;  // where a row of a customer no longer in member1 stands
    const char* shop;
    const char* number;
    const char* next;
  };
  testing::add_customer(t, "000001", "000010", "가");
  for (const Case& c : {Case{"nothing else", "", "", "", "000011"},
                        Case{"a phone row", "tel", "000001", "000020", "000021"},
                        Case{"an open visit", "card", "000001", "000033", "000034"},
                        Case{"another shop's visit", "card", "000002", "000500", "000034"}}) {
    SCOPED_TRACE(c.what);
    if (std::string(c.table) == "tel") Put(tel).t("id1", c.shop).t("id2", c.number);
    if (std::string(c.table) == "card")
      Put(*t.card).t("ymd", "2026.12.01").t("workno", "   1").t("id1", c.shop).t("id2", c.number);
    EXPECT_EQ(desk.next_customer_number(), c.next);
  }
}

// Four workstations as separate processes, each taking twelve new customers
// and opening a visit for each at the same moments: no number twice.
TEST_F(Desk, FourWorkstationsAtOnceNeverShareACustomerOrVisitNumber) {
  t.member1.reset();
  t.card.reset();
  t.work1.reset();
  t.work2.reset();
  t.work3.reset();
  const long long start = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count() +
                          1500;
  std::vector<std::unique_ptr<QProcess>> racers;
  for (int i = 0; i < 4; ++i) {
    racers.push_back(std::make_unique<QProcess>());
    racers.back()->start(QStringLiteral(DESK_RACER), {t.dir.path(), QString::number(start), "12"});
  }
  std::vector<std::string> lines;
  for (auto& p : racers) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    for (const QByteArray& l : p->readAllStandardOutput().split('\n'))
      if (!l.isEmpty()) lines.push_back(l.toStdString());
  }
  ASSERT_EQ(lines.size(), 48u);
  std::set<std::string> customers, visits;
  for (const std::string& l : lines) {
    EXPECT_TRUE(customers.insert(l.substr(0, 6)).second) << "customer " << l;
    EXPECT_TRUE(visits.insert(l.substr(7)).second) << "visit " << l;
  }
  // And so the tables hold them, each once.
  auto member1 = t.open("basedata/member1.dbf");
  std::set<std::string> stored;
  for (member1.first(); !member1.eof(); member1.next()) EXPECT_TRUE(stored.insert(member1.text("id2")).second);
  EXPECT_EQ(stored.size(), 48u);
}

// Orders, ticks, moves and deletes in random order; the visit row must equal
// the sums over its charged lines after every step, and the counter the
// minutes of the waiting lines while nothing was clamped.
TEST_F(Desk, VisitTotalsEqualTheChargedLinesAfterEveryStep) {
  testing::add_customer(t, "000001", "000001", "가");
  testing::add_customer(t, "000001", "000002", "나");
  desk.load("2");
  desk.order(course("다른손님", 5000, 5, 10), "");  // another visit's line
  std::mt19937 rng(20261222);
  const Course courses[] = {course("커트", 12345, 5, 30), course("펌", 80000, 3, 120),
                            course("샴푸", 3000, 0, 10), course("염색", 45500, 7, 90)};
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(desk.load("1").what, FrontDesk::Load::loaded);
    expect_totals_match("after load");
    bool exact = true;  // until the waiting minutes passed what the counter holds
    for (int step = 0; step < 120; ++step) {
      const Lines which = rng() % 2 ? Lines::waiting : Lines::finished;
      xbase::Cursor& c = desk.cursor(which);
      // Stand on a random line of the list, as a click in the grid does.
      const long n = count(c);
      if (n > 0) c.skip(long(rng() % n));
      xbase::Status st;
      switch (rng() % 6) {
        case 0:
        case 1: st = desk.order(courses[rng() % 4], ""); break;
        case 2: st = desk.set_service(which, rng() % 2); break;
        case 3: st = desk.move_to_finished(); break;
        case 4: st = desk.move_to_waiting(); break;
        case 5: st = desk.delete_line(which); break;
      }
      ASSERT_TRUE(st.ok()) << st.to_string();
      expect_totals_match("step");
      if (HasFailure()) return;
      long waiting = 0;
      for (t.work1->first(); !t.work1->eof(); t.work1->next()) waiting += row::number(*t.work1, "time");
      if (waiting > FrontDesk::kMaxMinutes) exact = false;
      if (exact) {
        EXPECT_EQ(desk.minutes(), waiting);
      }
    }
  }
}

}  // namespace
}  // namespace velmo
