// The front desk's card pieces over real tables: the hancode table, the
// visit ledger, the messages through the message helper, and the whole
// checkout card write through the CardStation against the simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bonuscard/ask_prompter.h"
#include "bonuscard/cardstation.h"
#include "bonuscard/hancode_table.h"
#include "bonuscard/johab.h"
#include "bonuscard/ledger_store.h"
#include "common/build_info.h"
#include "common/cp949.h"
#include "common/ui/message.h"
#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"
#include "ptysim.h"

namespace velmo::card {
namespace {

// Qt allows one application object per process, so later calls return early. The object is never
// deleted and lives until the process ends; argc and argv are static because QApplication keeps
// referring to them.
void ensure_application() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bonuscard_desk_test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Writes the code as sixteen binary digits, highest bit first, the form of the table's "code"
// column: 0x8861 becomes "1000100001100001".
std::string bits(std::uint16_t code) {
  std::string s;
  for (int b = 15; b >= 0; --b) s += (code >> b) & 1 ? '1' : '0';
  return s;
}

// A table of the catalogue, made in `dir` and opened.
std::shared_ptr<xbase::Table> make_table(const char* name, const QString& dir) {
  const auto* def = velmo::catalogue::find(name);
  EXPECT_NE(def, nullptr);
  EXPECT_TRUE(velmo::catalogue::create(*def, dir.toStdString()).ok());
  auto t = xbase::open_table(dir.toStdString() + "/" + name + ".dbf");
  EXPECT_TRUE(t.ok()) << t.status().to_string();
  // Null after a failed open; the expectation above has already marked the test as failed by then.
  return t.ok() ? t.value() : nullptr;
}

// Gives each test its own temporary directory, so tables of the same name from different tests do
// not meet. The directory is removed together with the fixture.
class bonuscard_Desk : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_application();
    ASSERT_TRUE(dir.isValid());
  }
  // A hancode table with the codes of `text`'s characters, as shipped.
  std::shared_ptr<xbase::Table> hancode_with(const QString& text, const std::string& broken_char = {}) {
    auto t = make_table("hancode", dir.path());
    xbase::Cursor c(t);
    JohabCodeTable johab;
    const std::string bytes = cp949::to_std(text);
    // Walks the text in steps of two bytes, one CP949 character each. `text` must hold two-byte
    // characters only: a single ASCII letter would shift every pair after it.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const std::string ch = bytes.substr(i, 2);
      EXPECT_TRUE(c.append_blank().ok());
      EXPECT_TRUE(c.set_text("han", ch).ok());
      // The code is dereferenced unchecked, so each character of `text` must have a Johab code.
      EXPECT_TRUE(c.set_text("code", bits(*johab.code_of(ch))).ok());
    }
    // Adds a row whose code has five digits instead of sixteen, to test how a reader treats an
    // unusable code.
    if (!broken_char.empty()) {
      EXPECT_TRUE(c.append_blank().ok());
      EXPECT_TRUE(c.set_text("han", broken_char).ok());
      EXPECT_TRUE(c.set_text("code", "10101").ok());
    }
    return t;
  }

  QTemporaryDir dir;
};

TEST_F(bonuscard_Desk, HancodeTableGivesTheShippedCodes) {
  // Holds every syllable of the header tested below. 누 occurs twice, so the table also has two
  // rows for one character, both with the same code.
  const QString words = QStringLiteral("누락조정사용적립재발급일자요보너스누비고");
  auto table = hancode_with(words, cp949::to_std(QStringLiteral("힣")));
  xbase::Cursor cursor(table);
  HancodeTable codes(cursor);
  JohabCodeTable johab;
  const std::string header = cp949::to_std(QStringLiteral("  ___일자____적요____보너스______누적_____비고"));
  EXPECT_EQ(to_terminal_codes(header, codes), to_terminal_codes(header, johab));
  // Missing from the table, or a row whose code is not sixteen digits: the
  // code-page bytes go as they are.
  const std::string missing = cp949::to_std(QStringLiteral("홍"));
  EXPECT_EQ(to_terminal_codes(missing, codes), missing);
  const std::string broken = cp949::to_std(QStringLiteral("힣"));
  EXPECT_EQ(to_terminal_codes(broken, codes), broken);
  // Asked again, the same answers (from memory).
  EXPECT_EQ(to_terminal_codes(header, codes), to_terminal_codes(header, johab));
}

TEST_F(bonuscard_Desk, TheShippedHancodeTableAgreesWithJohabForEverySyllable) {
  const char* program_dir = std::getenv("VELMO_PROGRAM_DIR");
  // With the variable unset the path starts at "/basedata"; if no table opens there, the test is
  // skipped and does not fail.
  const std::string path = std::string(program_dir ? program_dir : "") + "/basedata/hancode.dbf";
  auto table = xbase::open_table(path, {xbase::Share::shared, true});
  if (!table.ok()) GTEST_SKIP() << "no shipped hancode table at " << path;
  xbase::Cursor cursor(table.value());
  HancodeTable shipped(cursor);
  JohabCodeTable johab;
  QString all;
  // Covers the 11,172 precomposed Hangul syllables of Unicode, U+AC00 to U+D7A3. The end lies well
  // below the limit of char16_t, so the counter cannot wrap.
  for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) all += QChar(c);
  const std::string text = cp949::to_std(all);
  EXPECT_EQ(to_terminal_codes(text, shipped), to_terminal_codes(text, johab));
}

TEST_F(bonuscard_Desk, StoreLedgerFindsTheCustomersSettledVisitsInVisitOrder) {
  auto card = make_table("card", dir.path());
  auto member = make_table("member1", dir.path());
  xbase::Cursor c(card);
  // An ASSERT inside the lambda leaves only the lambda, not the test. The shop is the same for all
  // rows; customer, date, number and state vary.
  auto add = [&](const char* ymd, const char* workno, const char* id2, int check, double stock2) {
    ASSERT_TRUE(c.append_blank().ok());
    c.set_text("ymd", ymd);
    c.set_text("workno", workno);
    c.set_text("id1", "000123");
    c.set_text("id2", id2);
    c.set_number("price", 1000);
    c.set_number("bounus", 50);
    c.set_number("use", 10);
    c.set_number("stock2", stock2);
    c.set_number("check", check);
  };
  // Stored out of order; other customers and states in between.
  add("2024.03.01", "   2", "000045", 1, 300);
  add("2024.02.01", "  10", "000045", 1, 100);
  // The visit number is right-aligned in four characters. As text "   9" sorts before "  10",
  // because a space is lower than '1'; without the padding 10 would come first.
  add("2024.02.01", "   9", "000045", 1, 90);
  // This row and the next two must stay out of the result: another customer, a visit already
  // printed (2) and one not settled (0).
  add("2024.02.15", "   1", "000046", 1, 0);
  add("2024.02.20", "   1", "000045", 2, 0);
  add("2024.02.25", "   1", "000045", 0, 0);
  xbase::Cursor m(member);
  ASSERT_TRUE(m.append_blank().ok());
  m.set_text("id1", "000123");
  m.set_text("id2", "000045");

  // The ledger works on the member row where `m` stands, so the cursor has to be on the customer
  // before store_remake is called.
  StoreCardLedger ledger(card, m);
  auto rows = ledger.settled_unprinted("000123", "000045");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].workno, "   9");
  EXPECT_EQ(rows[1].workno, "  10");
  EXPECT_EQ(rows[2].ymd, "2024.03.01");
  EXPECT_EQ(rows[1].stock2, 100);
  EXPECT_EQ(rows[1].bounus, 50);
  EXPECT_EQ(rows[1].use, 10);

  // rows[0] is visit "   9", the third record stored. The row read earlier has to lead back to its
  // own record, whatever its place in the sorted list.
  ledger.set_check(rows[0], 2);
  ledger.store_remake(7);
  rows = ledger.settled_unprinted("000123", "000045");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].workno, "  10");
  EXPECT_EQ(m.number("remake"), 7);
  xbase::Cursor check(card);
  // Record 1 is the visit of 2024.03.01, stored first but sorted last. Mistaking a list position
  // for a record number would change this one.
  ASSERT_TRUE(check.go(1).ok());
  EXPECT_EQ(check.number("check"), 1) << "only the row asked for changes";
}

TEST_F(bonuscard_Desk, MessagesGoThroughTheHelperWithTheirDefaults) {
  velmo::MessageScript script;
  // The answers are used up in the order they are queued: ok for the new card, no for the foreign
  // one.
  script.answer(velmo::Answer::ok).answer(velmo::Answer::no);
  AskPrompter p;
  EXPECT_EQ(p.ask(messages::new_card(cp949::to_std(QStringLiteral("김")), "000001", 1)), Reply::ok);
  EXPECT_EQ(p.ask(messages::foreign_card()), Reply::no);
  ASSERT_EQ(script.asked().size(), 2u);
  const velmo::Message& m = script.asked()[0];
  EXPECT_EQ(m.buttons, velmo::Buttons::ok_cancel);
  EXPECT_EQ(m.preselected(), velmo::Answer::cancel);
  EXPECT_EQ(m.icon, velmo::Icon::question);
  EXPECT_EQ(m.title, velmo::maker_web());
  EXPECT_EQ(script.asked()[1].buttons, velmo::Buttons::yes_no);
  EXPECT_EQ(script.asked()[1].preselected(), velmo::Answer::yes);
  // to_message only converts and asks nothing, so it needs no queued answer.
  const velmo::Message check = AskPrompter::to_message(messages::terminal_check());
  EXPECT_EQ(check.timeout_ms, 3000);
  EXPECT_EQ(check.buttons, velmo::Buttons::ok);
  EXPECT_EQ(check.icon, velmo::Icon::none);
  EXPECT_EQ(AskPrompter::to_message(messages::negative_balance(-5)).icon, velmo::Icon::critical);
}

// The warnings logged while `f` runs.
std::vector<std::string> warnings_during(const std::function<void()>& f) {
  // Qt takes a plain function pointer as its handler, so the lambda cannot capture `got` and
  // reaches it through this static pointer. Only one call can therefore collect at a time.
  static std::vector<std::string>* sink = nullptr;
  std::vector<std::string> got;
  sink = &got;
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                            const QString& text) {
    // Other message types are dropped while the handler is installed.
    if (type == QtWarningMsg && sink) sink->push_back(text.toStdString());
  });
  f();
  // The previous handler returns before the pointer is cleared, and both happen before `got`
  // leaves the function, so no later message is written to a list that is gone.
  qInstallMessageHandler(before);
  sink = nullptr;
  return got;
}

bool mentions_hancode(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.find("no hancode table") != std::string::npos) return true;
  return false;
}

// A station without the hancode table says so in the log when a terminal is
// configured, once; a workstation without a terminal has nothing to say.
TEST_F(bonuscard_Desk, MissingHancodeTableIsLoggedOnlyWithATerminal) {
  // Three settings that leave the terminal off: an empty one, one with both leading numbers 0, and
  // one that names a model but has 0 as its port.
  for (const char* none : {"", "0,0,9600,n,8,1", "1,0,9600,n,8,1"}) {
    EXPECT_FALSE(mentions_hancode(warnings_during([&] {
      CardStation station(nullptr);
      station.open(none);
      EXPECT_FALSE(station.terminal().enabled());
    })))
        << '"' << none << '"';
  }

  // Port 6 is directed to the simulator's pseudo-terminal through the environment variable, so the
  // station opens it like a real port.
  cardsim::PtyCardSim sim(cardsim::Model::jst7500);
  std::string error;
  ASSERT_TRUE(sim.start(&error)) << error;
  ::setenv("VELMO_COMPORT_6", sim.path().c_str(), 1);
  {
    CardStation station(nullptr, nullptr, {10, 2, 5});
    EXPECT_TRUE(mentions_hancode(warnings_during([&] { station.open("1,6,9600,n,8,1"); })));
    EXPECT_TRUE(station.terminal().enabled());
    // Opening the same station again must stay quiet: the warning comes once per station, not once
    // per open.
    EXPECT_FALSE(mentions_hancode(warnings_during([&] { station.open("1,6,9600,n,8,1"); })));
  }
  {
    auto hancode = hancode_with(QStringLiteral("보너스"));
    xbase::Cursor cursor(hancode);
    CardStation station(&cursor, nullptr, {10, 2, 5});
    EXPECT_FALSE(mentions_hancode(warnings_during([&] { station.open("1,6,9600,n,8,1"); })));
    EXPECT_TRUE(station.terminal().enabled());
  }
  // Both stations have left their scopes by now, so no terminal is still using the pseudo-terminal
  // when the simulator stops. Clearing the variable keeps port 6 from leading later tests to a
  // dead path.
  sim.stop();
  ::unsetenv("VELMO_COMPORT_6");
}

// Adds the terminal model as a parameter to the table fixture, so the whole checkout runs once on
// each model.
class bonuscard_Station : public bonuscard_Desk, public ::testing::WithParamInterface<cardsim::Model> {};

// The done button of checkout on a customer with a blank card: the card is
// read, the user makes the first card, the write goes out and the terminal
// is checked again; the tables hold the result.
TEST_P(bonuscard_Station, CheckoutReadsAndWritesTheCardOverTheTables) {
  const bool jst = GetParam() == cardsim::Model::jst7500;
  cardsim::PtyCardSim sim(GetParam());
  std::string error;
  ASSERT_TRUE(sim.start(&error)) << error;
  ::setenv("VELMO_COMPORT_6", sim.path().c_str(), 1);

  auto hancode = hancode_with(QStringLiteral("누락조정사용적립재발급일자요보너스누비고"));
  xbase::Cursor hancode_cursor(hancode);
  auto card = make_table("card", dir.path());
  auto member = make_table("member1", dir.path());
  xbase::Cursor m(member);
  ASSERT_TRUE(m.append_blank().ok());
  m.set_text("id1", "000123");
  m.set_text("id2", "000045");
  m.set_text("name", cp949::to_std(QStringLiteral("홍길동")));
  xbase::Cursor v(card);
  ASSERT_TRUE(v.append_blank().ok());
  v.set_text("ymd", "2024.03.01");
  v.set_text("workno", "   1");
  v.set_text("id1", "000123");
  v.set_text("id2", "000045");
  v.set_number("price", 10000);
  v.set_number("stock1", 0);
  v.set_number("bounus", 500);
  v.set_number("stock2", 500);
  // State 1 makes this a settled visit that is still to be printed. With state 0 the ledger would
  // not return it and nothing would be written.
  v.set_number("check", 1);

  velmo::MessageScript script;
  script.answer(velmo::Answer::ok);  // make the first card
  CardStation station(&hancode_cursor, nullptr, {10, 2, 5});
  // The first number of the setting selects the model, 1 or 2, and the second the port.
  station.open(jst ? "1,6,9600,n,8,1" : "2,6,9600,n,8,1");
  ASSERT_TRUE(station.terminal().enabled());
  ASSERT_TRUE(sim.insert_blank());

  auto poller = station.make_checkout_poller();
  poller->start();
  bool noticed = false;
  // Noticing the card may take more than one tick, so up to 20 are allowed; the loop ends with the
  // first that reports it.
  for (int i = 0; i < 20 && !noticed; ++i) noticed = poller->tick();
  ASSERT_TRUE(noticed);
  // The new member row has no card yet, so `remake` is 0 and the message below speaks of card 0 +
  // 1 = 1.
  const CheckoutCard customer{m.text("name"), "000123", "000045", int(m.number("remake")), 0};
  const CheckoutRead read = station.checkout_cardread(*poller, customer);
  ASSERT_EQ(read.result, CheckoutRead::Result::lines);
  EXPECT_EQ(script.asked().at(0).text, QStringLiteral("홍길동(000045)님의 \n 1번째 카드를 새로만듭니다!!"));

  StoreCardLedger ledger(card, m);
  CardOwner owner{"000123", "000045", int(m.number("remake"))};
  // The amounts describe the visit: nothing used, 500 gained, 500 at the end. `read.lines` carries
  // the line count from the read to the write.
  EXPECT_EQ(station.checkout_cardwrite(ledger, "000123", owner, {0, 0, 0, 500, 500}, read.lines),
            CardWriter::Outcome::written);
  EXPECT_EQ(m.number("remake"), 1);
  // The ledger wrote through a cursor of its own, so `v` goes to the record again before its state
  // is read.
  ASSERT_TRUE(v.go(1).ok());
  EXPECT_EQ(v.number("check"), 2);
  // The single queued answer was used, so the write added no question of its own.
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_TRUE(station.terminal().enabled()) << "the check after the write found the terminal";

  const auto written = sim.with_core([](cardsim::SimCore& c) { return c.ejected().back(); });
  EXPECT_EQ(QString::fromStdString(written.line_text(1)), QStringLiteral("2024.03.01 적립       500       500"));
  // The IDs are printed without leading zeros, 000123 as 123 and 000045 as 45. The reissue count
  // is one less than the card number, hence 0 on card 1.
  EXPECT_EQ(QString::fromStdString(written.line_text(28)),
            QStringLiteral("ID:123h45") + QString(26, ' ') + QStringLiteral("<재발급: 0>"));
  // The station lets go of the port before the simulator behind it stops.
  station.close();
  sim.stop();
  ::unsetenv("VELMO_COMPORT_6");
}

// The generator puts the model's name in the test name, so a failure shows which terminal it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Models, bonuscard_Station,
                         ::testing::Values(cardsim::Model::jst7500, cardsim::Model::kb101s),
                         [](const auto& info) { return std::string(cardsim::model_name(info.param)); });

}  // namespace
}  // namespace velmo::card
