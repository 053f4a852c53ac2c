// The bonus card through the front-desk windows, against the card-terminal
// simulator on a pseudo-terminal, for both terminal models, once with the
// line as fast as the pseudo-terminal and once paced at its real 9600 baud.
//
// The windows run on a desktop of their own (Xvfb with openbox) and the
// questions are real message boxes answered by a click, so the focus moves
// between the main screen, checkout and the boxes as at a salon's desk.
//
// The port setting of the workstation names port 1 ("BounusM/C" in
// config.ini), and port 1 is a link to the simulator's pseudo-terminal
// (VELMO_COMPORT_1), as a salon trying Velmo without a terminal would set
// it up. A card is inserted, the main screen loads its customer, a course is
// ordered, checkout reads the card, bonus is used, and the done button
// rewrites the card: the simulator's card then shows the new ledger lines
// in Korean and holds the new balance in its block.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "bonuscard/block.h"
#include "bonuscard/johab.h"
#include "common/cp949.h"
#include "common/program_folder.h"
#include "common/ui/message.h"
#include "datastore/catalogue/catalogue.h"
#include "desk_tables.h"
#include "fixture_tables.h"
#include "frontdesk/ctmoney.h"
#include "frontdesk/hall1.h"
#include "frontdesk/hall1_card.h"
#include "frontdesk/menu2.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "cardimage.h"
#include "ptysim.h"
#include "settings/config_rows.h"
#include "settings/settings.h"
#include "support/box_answerer.h"
#include "support/x_desktop.h"

using namespace velmo;
using velmo::testing::Put;
using velmo::testing::Tables;
using Box = ctmoney::BoxId;
using cardsim::Model;

Q_DECLARE_METATYPE(cardsim::Model)
using velmo::testing::BoxAnswerer;

namespace {

std::string bits(std::uint16_t code) {
  std::string s;
  for (int b = 15; b >= 0; --b) s += (code >> b) & 1 ? '1' : '0';
  return s;
}

// Every Korean character the card lines and the test's names use.
const char kKorean[] = "누락조정사용적립재발급일자요보너스누비고김철수홍길동";

cardsim::CardImage card_with_block(const std::string& shop, const std::string& customer, long long balance,
                                   int card_number, int lines) {
  cardsim::CardImage c;
  c.block = card::complete_block(*card::encode_block_head(shop, customer, balance), card_number, lines);
  return c;
}

card::ReadAnswer block_of(const cardsim::CardImage& c) {
  return card::ReadAnswer(std::string("\x02P1004") + c.block.value_or(std::string()));
}

}  // namespace

class CardFlowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Tables> t;
  std::unique_ptr<BoxAnswerer> boxes;
  std::unique_ptr<settings::MemoryConfigRows> rows;
  std::unique_ptr<cardsim::PtyCardSim> sim;
  QTemporaryDir link_dir;
  QPointer<hall1> w;

  ctmoney* ctm() { return w ? w->card().checkout() : nullptr; }
  // The line-count box, or what became of checkout.
  QString pline() { return ctm() ? ctm()->box(Box::pline)->text() : QStringLiteral("(checkout closed)"); }
  QString ymd() { return row::text(*t->card, "ymd"); }

  // The shipped hancode table, for the characters in use, with the codes of
  // the terminals' Johab table; the main screen is given this cursor, as
  // the application gives it its shared one.
  std::optional<xbase::Cursor> hancode;
  void make_hancode() {
    const auto* def = catalogue::find("hancode");
    QVERIFY(def);
    QVERIFY(catalogue::create(*def, t->path("basedata")).ok());
    xbase::Cursor& c = hancode.emplace(t->open("basedata/hancode.dbf"));
    card::JohabCodeTable johab;
    const std::string bytes = cp949::to_std(QString::fromUtf8(kKorean));
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const std::string ch = bytes.substr(i, 2);
      QVERIFY(c.append_blank().ok());
      QVERIFY(c.set_text("han", ch).ok());
      QVERIFY(c.set_text("code", bits(*johab.code_of(ch))).ok());
    }
  }

  // The simulator, the port setting pointing at it, and the main screen.
  void open_desk(Model model) {
    QFETCH(bool, paced);
    sim = std::make_unique<cardsim::PtyCardSim>(model);
    if (paced) sim->set_pacing(cardsim::PtyCardSim::line_speed);
    std::string error;
    QVERIFY2(sim->start(&error), error.c_str());
    const std::string link = link_dir.filePath("cardtty").toStdString();
    QVERIFY2(sim->make_link(link, &error), error.c_str());
    ::setenv("VELMO_COMPORT_1", link.c_str(), 1);
    QVERIFY(settings::set_card_terminal_text(
        "desk1", model == Model::jst7500 ? "1,1,9600,n,8,1" : "2,1,9600,n,8,1"));
    w = new hall1(testing::hall1_tables(*t, &*hancode), "000001", "desk1");
    w->resize(1024, 768);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
  }

  void wait_for_polling() {
    w->number_box()->setFocus();
    QTRY_VERIFY(w->card().polling());
  }

  void order_a_course() {
    QVERIFY(w->desk().loaded());
    w->order_course(Course{QStringLiteral("남성커트"), 10000, 5, 40});
    if (w->selection()) w->selection()->close();
    if (w->history()) w->history()->close();
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
  }

  void open_checkout() {
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QVERIFY(ctm());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(ctm()));
  }

  void type_into(Box b, const QString& keys) {
    QLineEdit* e = ctm()->box(b);
    e->setFocus();
    QTest::keyClicks(e, keys);
    QTest::keyClick(e, Qt::Key_Tab);
  }

  cardsim::CardImage last_ejected() {
    auto ejected = sim->with_core([](cardsim::SimCore& c) { return c.ejected(); });
    return ejected.empty() ? cardsim::CardImage{} : ejected.back();
  }
  int ejected_count() {
    return int(sim->with_core([](cardsim::SimCore& c) { return c.ejected().size(); }));
  }
  QString line(const cardsim::CardImage& c, int n) { return QString::fromStdString(c.line_text(n)); }

  void models() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<bool>("paced");
    QTest::newRow("jst7500") << Model::jst7500 << false;
    QTest::newRow("kb101s") << Model::kb101s << false;
    QTest::newRow("jst7500 at 9600 baud") << Model::jst7500 << true;
    QTest::newRow("kb101s at 9600 baud") << Model::kb101s << true;
  }

 private slots:
  void init() {
    QVERIFY(link_dir.isValid());
    t = std::make_unique<Tables>();
    boxes = std::make_unique<BoxAnswerer>();
    // Polls that wait 10 ms: as fast against a terminal that answers, and a
    // busy machine does not turn a prompt answer into a missed one. (The
    // terminals' own 1 ms polls at the real line speed: link_test.cpp.)
    set_card_link_timing({10, 2, 5});
    rows = std::make_unique<settings::MemoryConfigRows>();
    settings::install_config_rows(rows.get());
    set_program_folder(t->folder());
    make_hancode();
    testing::add_customer(*t, "000001", "000012", QStringLiteral("김철수"), 3000);
    t->member1->set_number("remake", 1);
  }
  void cleanup() {
    delete w.data();
    hancode.reset();
    if (sim) sim->stop();
    sim.reset();
    ::unsetenv("VELMO_COMPORT_1");
    settings::install_config_rows(nullptr);
    set_card_link_timing({});
    boxes.reset();
    rows.reset();
    t.reset();
  }

  void card_loads_the_customer_and_checkout_rewrites_it_data() { models(); }
  void card_loads_the_customer_and_checkout_rewrites_it() {
    QFETCH(Model, model);
    open_desk(model);
    QVERIFY(w->card().enabled());
    wait_for_polling();

    // The customer's card: 3 lines printed, 3,000 on it.
    QVERIFY(sim->insert(card_with_block("000001", "000012", 3000, 1, 3)));
    QTRY_COMPARE_WITH_TIMEOUT(w->number_box()->text(), QString("000012"), 10000);
    QCOMPARE(w->bonus_label()->text(), QString("3,000"));
    QVERIFY(!w->card().polling());  // the load stopped it
    order_a_course();

    open_checkout();
    QVERIFY(ctm()->poller()->active());
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 3"), 10000);
    QCOMPARE(int(boxes->asked().size()), 0);
    QVERIFY(!ctm()->poller()->active());
    type_into(Box::used, "2000");
    QCOMPARE(ctm()->box(Box::balance)->text(), QString("1,400"));
    const QString date = ymd();
    const int ejected_before = ejected_count();
    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());

    // The card came out with two new lines and the new balance.
    QCOMPARE(ejected_count(), ejected_before + 1);
    const cardsim::CardImage out = last_ejected();
    QCOMPARE(line(out, 4), date + QStringLiteral(" 사용     2,000     1,000"));
    QCOMPARE(line(out, 5), date + QStringLiteral(" 적립       400     1,400"));
    QVERIFY(line(out, 6).isEmpty());
    const card::ReadAnswer block = block_of(out);
    QCOMPARE(block.balance().value_or(-1), 1400LL);
    QCOMPARE(block.lines().value_or(-1), 5);
    QCOMPARE(block.card_number().value_or(-1), 1);
    QCOMPARE(block.customer().value_or(""), std::string("000012"));

    // The tables: the visit printed, the customer's balance.
    auto c = t->open("workdata/card.dbf");
    QVERIFY(c.go(1).ok());
    QCOMPARE(long(c.number("check")), 2L);
    QCOMPARE(long(c.number("use")), 2000L);
    QCOMPARE(long(c.number("stock2")), 1400L);
    auto m = t->open("basedata/member1.dbf");
    QVERIFY(m.go(1).ok());
    QCOMPARE(long(m.number("bounus")), 1400L);
    QCOMPARE(long(m.number("remake")), 1L);
    // Nothing was asked; the terminal was checked again and is in use.
    QCOMPARE(int(boxes->asked().size()), 0);
    QVERIFY(w->card().enabled());
    QCOMPARE(w->number_box()->text(), QString(""));
  }

  void blank_card_at_checkout_becomes_the_first_card_data() { models(); }
  void blank_card_at_checkout_becomes_the_first_card() {
    QFETCH(Model, model);
    Put(*t->member1).t("id1", "000001").t("id2", "000013").t("name", QStringLiteral("홍길동")).n("bounus", 0);
    open_desk(model);
    w->load_customer({}, QStringLiteral("13"));
    order_a_course();
    open_checkout();
    boxes->answer(Answer::ok);  // make the first card
    QVERIFY(sim->insert_blank());
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 0"), 10000);
    QCOMPARE(int(boxes->asked().size()), 1);
    QCOMPARE(boxes->asked()[0], QStringLiteral("홍길동(000013)님의 \n 1번째 카드를 새로만듭니다!!"));
    const QString date = ymd();
    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());

    const cardsim::CardImage out = last_ejected();
    QCOMPARE(line(out, 28), QStringLiteral("ID:1h13") + QString(28, ' ') + QStringLiteral("<재발급: 0>"));
    // The KB101S prints the column header without its two leading blanks.
    QCOMPARE(line(out, 26).trimmed(), QStringLiteral("___일자____적요____보너스______누적_____비고"));
    QCOMPARE(line(out, 1), date + QStringLiteral(" 적립       500       500"));
    QCOMPARE(block_of(out).lines().value_or(-1), 1);
    QCOMPARE(block_of(out).card_number().value_or(-1), 1);
    auto m = t->open("basedata/member1.dbf");
    QVERIFY(m.go(2).ok());
    QCOMPARE(long(m.number("remake")), 1L);
    QCOMPARE(long(m.number("bounus")), 500L);
    QCOMPARE(boxes->unanswered(), 0);
  }

  void other_shops_card_asks_and_loads_its_customer_data() { models(); }
  void other_shops_card_asks_and_loads_its_customer() {
    QFETCH(Model, model);
    open_desk(model);
    wait_for_polling();
    // Yes: another card is wanted; this one comes out and polling goes on.
    boxes->answer(Answer::yes);
    QVERIFY(sim->insert(card_with_block("000777", "000045", 800, 1, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(ejected_count(), 1, 10000);
    QCOMPARE(int(boxes->asked().size()), 1);
    QCOMPARE(boxes->asked()[0], QStringLiteral("타 회사 발행 카드입니다!!\n다른 카드를 사용하겠습니까?"));
    QVERIFY(w->number_box()->text().isEmpty());
    QTRY_VERIFY(w->card().polling());
    // No: the card's customer is loaded, created under the other shop's ID.
    boxes->answer(Answer::no);
    QVERIFY(sim->insert(card_with_block("000777", "000045", 800, 1, 2)));
    QTRY_COMPARE_WITH_TIMEOUT(w->number_box()->text(), QString("000045"), 10000);
    QCOMPARE(row::text(*t->member1, "id1"), QString("000777"));
    QCOMPARE(row::text(*t->card, "id1"), QString("000777"));
    QCOMPARE(boxes->unanswered(), 0);
    // "다시읽기" reads the card that is still in the terminal.
    boxes->answer(Answer::no);
    w->load_customer({}, {});
    QVERIFY(QMetaObject::invokeMethod(w, "cardread"));
    QCOMPARE(w->number_box()->text(), QString("000045"));

    // Settled with that card: the customer made from it has no card number
    // and no balance here, the card is number 1 and holds 800; kept after
    // both questions, and checkout stays open.
    order_a_course();
    open_checkout();
    const int asked_before = int(boxes->asked().size());
    boxes->answer(Answer::no).answer(Answer::no);
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 2"), 10000);
    QCOMPARE(boxes->asked().mid(asked_before),
             QStringList({QStringLiteral("사용이 끝난 카드입니다!!\n다른 카드를 사용하겠습니까?"),
                          QStringLiteral("보너스 잔액이 틀립니다!!\n다른 카드를 사용하겠습니까?")}));
    QTest::qWait(300);  // the focus has settled after the question
    QVERIFY(ctm());
    const QString date = ymd();
    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    const cardsim::CardImage out = last_ejected();
    QCOMPARE(line(out, 3), date + QStringLiteral(" 적립       500       500 000777"));
    QCOMPARE(block_of(out).balance().value_or(-1), 500LL);
    auto c = t->open("workdata/card.dbf");
    QVERIFY(c.go(1).ok());
    QCOMPARE(long(c.number("check")), 2L);
    QCOMPARE(boxes->unanswered(), 0);
  }

  // A visit settled while the card was not at hand stays unprinted and
  // comes onto the card as "누락" at the next checkout with the card.
  void visit_settled_without_the_card_is_printed_next_time_data() { models(); }
  void visit_settled_without_the_card_is_printed_next_time() {
    QFETCH(Model, model);
    open_desk(model);
    w->load_customer({}, QStringLiteral("12"));
    order_a_course();
    const QString first_date = ymd();
    open_checkout();
    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);  // no card: PLine empty
    QTRY_VERIFY(window.isNull());
    {
      auto c = t->open("workdata/card.dbf");
      QVERIFY(c.go(1).ok());
      QCOMPARE(long(c.number("check")), 1L);
      QCOMPARE(long(c.number("stock2")), 3500L);
    }
    QCOMPARE(ejected_count(), 0);

    // The next visit, with the card (still showing 3,000).
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
    w->load_customer({}, QStringLiteral("12"));
    order_a_course();
    open_checkout();
    QCOMPARE(ctm()->box(Box::carried_over)->text(), QString("3,500"));
    QVERIFY(sim->insert(card_with_block("000001", "000012", 3000, 1, 3)));
    // The card's balance is not the carried-over one: asked, and kept.
    boxes->answer(Answer::no);
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 3"), 10000);
    QCOMPARE(boxes->asked().at(0), QStringLiteral("보너스 잔액이 틀립니다!!\n다른 카드를 사용하겠습니까?"));
    boxes->answer(Answer::yes);  // print the earlier visit too
    window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(boxes->asked().at(1),
             QStringLiteral("전에 인쇄하지 못한 자료가있습니다!!\n이 자료도 인쇄하겠습니까?"));
    const cardsim::CardImage out = last_ejected();
    QCOMPARE(line(out, 4), first_date + QStringLiteral(" 누락       500     3,500"));
    QCOMPARE(line(out, 5), ymd() + QStringLiteral(" 적립       500     4,000"));
    QCOMPARE(block_of(out).balance().value_or(-1), 4000LL);
    auto c = t->open("workdata/card.dbf");
    for (uint32_t r : {1u, 2u}) {
      QVERIFY(c.go(r).ok());
      QCOMPARE(long(c.number("check")), 2L);
    }
    QCOMPARE(boxes->unanswered(), 0);
  }

  // Another customer's card at checkout: asked; Yes ejects it and checkout
  // waits for the next card.
  void wrong_card_at_checkout_is_ejected_and_the_next_one_read_data() { models(); }
  void wrong_card_at_checkout_is_ejected_and_the_next_one_read() {
    QFETCH(Model, model);
    open_desk(model);
    w->load_customer({}, QStringLiteral("12"));
    order_a_course();
    open_checkout();
    boxes->answer(Answer::yes);
    QVERIFY(sim->insert(card_with_block("000001", "000099", 3000, 1, 3)));
    QTRY_COMPARE_WITH_TIMEOUT(ejected_count(), 1, 10000);
    QCOMPARE(boxes->asked().at(0), QStringLiteral("다른 회원의 카드입니다!!\n다른 카드를 사용하겠습니까?"));
    QCOMPARE(pline(), QString(""));
    QTRY_VERIFY(ctm()->poller()->active());
    QVERIFY(sim->insert(card_with_block("000001", "000012", 3000, 1, 7)));
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 7"), 10000);
    QCOMPARE(int(boxes->asked().size()), 1);
    QVERIFY(ctm());  // the questions did not close checkout
  }

  // The same road with the cardsim program as the terminal: the card file
  // is inserted on its console, and its "show" prints the new lines.
  void cardsim_program_shows_the_new_lines_data() { models(); }
  void cardsim_program_shows_the_new_lines() {
    QFETCH(Model, model);
    QFETCH(bool, paced);
    const QString file = link_dir.filePath("card.txt");
    std::string error;
    QVERIFY2(cardsim::save_card(card_with_block("000001", "000012", 3000, 1, 3), file.toStdString(), &error),
             error.c_str());
    const QString link = link_dir.filePath("programtty");
    QProcess program;
    QStringList args{"--model", model == Model::jst7500 ? "jst7500" : "kb101s", "--link", link};
    if (paced) args << "--pace";
    program.start(QStringLiteral(CARDSIM_PROGRAM), args);
    QVERIFY(program.waitForStarted());
    QByteArray out;
    while (!out.contains("linked") && program.waitForReadyRead(5000)) out += program.readAllStandardOutput();
    QVERIFY2(out.contains("linked"), out.constData());
    ::setenv("VELMO_COMPORT_1", link.toLocal8Bit().constData(), 1);
    QVERIFY(settings::set_card_terminal_text(
        "desk1", model == Model::jst7500 ? "1,1,9600,n,8,1" : "2,1,9600,n,8,1"));
    w = new hall1(testing::hall1_tables(*t, &*hancode), "000001", "desk1");
    w->resize(1024, 768);
    w->show();
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
    QVERIFY(w->card().enabled());
    wait_for_polling();

    program.write(("insert " + file + "\n").toLocal8Bit());
    QTRY_COMPARE_WITH_TIMEOUT(w->number_box()->text(), QString("000012"), 10000);
    order_a_course();
    open_checkout();
    QTRY_COMPARE_WITH_TIMEOUT(pline(), QString(" 3"), 10000);
    type_into(Box::used, "2000");
    const QString date = ymd();
    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());

    program.readAllStandardOutput();
    program.write("show\nquit\n");
    QVERIFY(program.waitForFinished(5000));
    const QString shown = QString::fromUtf8(program.readAllStandardOutput());
    if (qEnvironmentVariableIsSet("VELMO_SHOW_CARD")) qInfo().noquote() << shown;
    QVERIFY2(shown.contains(QStringLiteral("04 | ") + date + QStringLiteral(" 사용     2,000     1,000")),
             qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("05 | ") + date + QStringLiteral(" 적립       400     1,400")),
             qPrintable(shown));
    QCOMPARE(int(boxes->asked().size()), 0);
  }

  void silent_terminal_is_given_up_after_three_checks_data() { models(); }
  void silent_terminal_is_given_up_after_three_checks() {
    QFETCH(Model, model);
    // The terminal is switched on only after the simulator exists.
    sim = std::make_unique<cardsim::PtyCardSim>(model);
    std::string error;
    QVERIFY2(sim->start(&error), error.c_str());
    QVERIFY(sim->set_fault("silent", true));
    ::setenv("VELMO_COMPORT_1", sim->path().c_str(), 1);
    QVERIFY(settings::set_card_terminal_text("desk1", model == Model::jst7500 ? "1,1,9600,n,8,1"
                                                                              : "2,1,9600,n,8,1"));
    MessageScript script;  // the three self-closing boxes, without waiting them out
    script.let_time_out().let_time_out().let_time_out();
    w = new hall1(testing::hall1_tables(*t, &*hancode), "000001", "desk1");
    QCOMPARE(int(script.asked().size()), 3);
    for (const Message& m : script.asked()) {
      QCOMPARE(m.text, QStringLiteral("보너스 카드기를 확인하여 주세요!!\n카드기를 켜고 카드를 제거하십시오."));
      QCOMPARE(m.timeout_ms, 3000);
    }
    QVERIFY(!w->card().enabled());
    w->show();
    w->number_box()->setFocus();
    QVERIFY(!w->card().polling());
    // "초기화" does nothing more on a terminal given up.
    QVERIFY(QMetaObject::invokeMethod(w, "card_init"));
    QCOMPARE(int(script.asked().size()), 3);
  }
};

int main(int argc, char** argv) {
  return velmo::testing::run_on_x_desktop(argc, argv, [](int c, char** v) {
    QApplication app(c, v);
    CardFlowTest test;
    return QTest::qExec(&test, c, v);
  });
}
#include "card_flow_test.moc"
