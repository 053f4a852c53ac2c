// The checkout window as the desk uses it, without a card terminal: opened
// from the main screen's done button on a loaded customer, digits typed into
// its boxes, boxes left with Tab, the done button clicked; the visit row and
// the customer row checked afterwards. Also: closing without settling (focus
// lost, Esc), the "ctmo" position row, the change box's click.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "common/program_folder.h"
#include "common/ui/message.h"
#include "desk_tables.h"
#include "fixture_tables.h"
#include "frontdesk/ctmoney.h"
#include "frontdesk/hall1.h"
#include "frontdesk/hall1_card.h"
#include "frontdesk/menu2.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "settings/config_rows.h"
#include "settings/settings.h"
#include "shell/screens.h"

using namespace velmo;
using velmo::testing::Put;
using velmo::testing::Tables;
using Box = ctmoney::BoxId;

class CtmoneyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Tables> t;
  std::unique_ptr<MessageScript> script;
  std::unique_ptr<settings::MemoryConfigRows> rows;
  QPointer<hall1> w;

  ctmoney* ctm() { return w ? w->card().checkout() : nullptr; }
  QString text(Box b) { return ctm()->box(b)->text(); }
  long card(const char* f) { return row::number(*t->card, f); }
  long member(const char* f) { return row::number(*t->member1, f); }

  void type_number(const QString& n) {
    w->number_box()->setFocus();
    w->number_box()->clear();
    QTest::keyClicks(w->number_box(), n);
    QTest::keyClick(w->number_box(), Qt::Key_Return);
  }
  // The customer 000012 with 3,000 carried over and a visit of 10,000
  // earning 500.
  void load_with_course() {
    type_number("12");
    w->order_course(Course{QStringLiteral("남성커트"), 10000, 5, 40});
    QCOMPARE(card("price"), 10000L);
    QCOMPARE(card("bounus"), 500L);
    if (w->selection()) w->selection()->close();
    if (w->history()) w->history()->close();
  }
  void open_checkout() {
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QVERIFY(ctm());
    // A window over the main screen counts as active with it; wait until
    // it really has the focus.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(ctm()));
  }
  // Types into a box of checkout and leaves it with Tab.
  void type_into(Box b, const QString& keys, bool leave = true) {
    QLineEdit* e = ctm()->box(b);
    e->setFocus();
    QTest::keyClicks(e, keys);
    if (leave) QTest::keyClick(e, Qt::Key_Tab);
  }

 private slots:
  void init() {
    t = std::make_unique<Tables>();
    script = std::make_unique<MessageScript>();
    rows = std::make_unique<settings::MemoryConfigRows>();
    settings::install_config_rows(rows.get());
    set_program_folder(t->folder());
    testing::add_customer(*t, "000001", "000012", QStringLiteral("김철수"), 3000);
    w = new hall1(testing::hall1_tables(*t), "000001", "desk1");
    w->resize(1024, 768);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
  }
  void cleanup() {
    delete w.data();
    settings::install_config_rows(nullptr);
    QCOMPARE(script->unanswered(), 0);
    script.reset();
    rows.reset();
    t.reset();
  }

  void opens_with_the_visit_figures() {
    load_with_course();
    open_checkout();
    QCOMPARE(ctm()->windowTitle(), QString("결재"));
    QCOMPARE(screens().ctm.data(), static_cast<QWidget*>(ctm()));
    QVERIFY(ctm()->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(ctm()->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(ctm()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(text(Box::shop), QString("000001"));
    QCOMPARE(text(Box::number), QString("000012"));
    QCOMPARE(text(Box::carried_over), QString("3,000"));
    QCOMPARE(text(Box::used), QString(""));
    QCOMPARE(text(Box::earned), QString("500"));
    QCOMPARE(text(Box::balance), QString("3,500"));
    QCOMPARE(text(Box::to_pay), QString("10,000"));
    QCOMPARE(text(Box::received), QString(""));
    QCOMPARE(text(Box::pline), QString(""));
    QVERIFY(ctm()->done_button()->text().isEmpty());
    QVERIFY(!ctm()->done_button()->icon().isNull());
    // No terminal: no card polling.
    QVERIFY(!ctm()->poller()->active());
    // The done button again shows the same window.
    QPointer<ctmoney> first = ctm();
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QCOMPARE(ctm(), first.data());
  }

  void done_without_a_customer_opens_nothing() {
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QVERIFY(!ctm());
  }

  void used_bonus_settles_the_visit_and_the_customer() {
    load_with_course();
    const QString ymd = row::text(*t->card, "ymd");
    open_checkout();
    type_into(Box::used, "2000");
    QCOMPARE(text(Box::used), QString("2,000"));
    QCOMPARE(text(Box::earned), QString("400"));
    QCOMPARE(text(Box::balance), QString("1,400"));
    QCOMPARE(text(Box::to_pay), QString("8,000"));
    // The change at every key press in the received box; blank until cash
    // is typed.
    QCOMPARE(text(Box::change), QString(""));
    QLineEdit* received = ctm()->box(Box::received);
    QCOMPARE(received->cursorPosition(), received->text().size());
    QTest::keyClick(received, Qt::Key_5);
    QCOMPARE(text(Box::change), QString("-7,995"));
    QTest::keyClicks(received, "0000");
    QCOMPARE(text(Box::received), QString("50,000"));
    QCOMPARE(text(Box::change), QString("42,000"));
    QCOMPARE(received->cursorPosition(), received->text().size());
    QTest::keyClick(received, Qt::Key_Backspace);
    QCOMPARE(text(Box::change), QString("-3,000"));
    QTest::keyClick(received, Qt::Key_0);
    // Still open: nothing stored yet.
    QCOMPARE(card("check"), 0L);
    QCOMPARE(member("bounus"), 3000L);

    QPointer<ctmoney> window = ctm();
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    // The visit row and the customer, read from the tables as stored.
    auto c = t->open("workdata/card.dbf");
    QVERIFY(c.go(1).ok());
    QCOMPARE(long(c.number("check")), 1L);  // no card read: not printed
    QCOMPARE(long(c.number("stock1")), 3000L);
    QCOMPARE(long(c.number("use")), 2000L);
    QCOMPARE(long(c.number("stock2")), 1400L);
    QCOMPARE(long(c.number("bounus")), 500L);  // the unreduced bonus of the lines
    QCOMPARE(long(c.number("price")), 10000L);
    auto m = t->open("basedata/member1.dbf");
    QVERIFY(m.go(1).ok());
    QCOMPARE(long(m.number("bounus")), 1400L);
    QCOMPARE(cp949::decode(m.text("date2")).trimmed(), ymd);
    // The main screen is cleared and its number box has the focus.
    QCOMPARE(w->number_box()->text(), QString(""));
    QVERIFY(!w->desk().loaded());
    QTRY_VERIFY(w->number_box()->hasFocus());
  }

  void fractional_bonus_is_shown_and_stored_whole() {
    // 9,000 earning 270, 333 used: 260.01 earned, shown 260.
    Put(*t->member1).t("id1", "000001").t("id2", "000020").n("bounus", 1000);
    type_number("20");
    w->order_course(Course{QStringLiteral("펌"), 9000, 3, 60});
    QCOMPARE(card("bounus"), 270L);
    open_checkout();
    type_into(Box::used, "333");
    QCOMPARE(text(Box::earned), QString("260"));
    QCOMPARE(text(Box::balance), QString("927"));
    QCOMPARE(ctm()->figures().earned(), 270.0 * 8667 / 9000);
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QTRY_VERIFY(!ctm());
    auto m = t->open("basedata/member1.dbf");
    QVERIFY(m.go(2).ok());
    QCOMPARE(m.number("bounus"), 927.0);
  }

  void refused_use_puts_every_box_back() {
    load_with_course();
    open_checkout();
    // A corrected carried-over amount, then more used than it holds.
    type_into(Box::carried_over, "0");  // 3,000 -> 30,000
    QCOMPARE(text(Box::carried_over), QString("30,000"));
    QCOMPARE(text(Box::balance), QString("30,500"));
    type_into(Box::used, "31000");
    QCOMPARE(text(Box::used), QString(""));
    QCOMPARE(text(Box::carried_over), QString("3,000"));
    QCOMPARE(text(Box::earned), QString("500"));
    QCOMPARE(text(Box::balance), QString("3,500"));
    QCOMPARE(text(Box::to_pay), QString("10,000"));
    QCOMPARE(script->asked().size(), size_t(0));  // no message
    // A carried-over amount below the used one returns to the opening value.
    type_into(Box::used, "2000");
    ctm()->box(Box::carried_over)->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(ctm()->box(Box::carried_over), Qt::Key_Backspace);
    QCOMPARE(text(Box::carried_over), QString(""));
    QTest::keyClick(ctm()->box(Box::carried_over), Qt::Key_Tab);
    QCOMPARE(text(Box::carried_over), QString("3,000"));
    QCOMPARE(text(Box::balance), QString("1,400"));
  }

  void amount_boxes_take_only_digits_up_to_seven() {
    load_with_course();
    open_checkout();
    type_into(Box::received, "12ab-3.4567890", false);
    QCOMPARE(text(Box::received), QString("1,234,567"));
    QTest::keyClicks(ctm()->box(Box::received), "8");
    QCOMPARE(text(Box::received), QString("1,234,567"));
    // The change box shows up to 999,999 and never a cut figure.
    QCOMPARE(text(Box::change), QString("***,***"));
    type_into(Box::pline, "4x2");
    QCOMPARE(text(Box::pline), QString("42"));
  }

  void balance_beyond_seven_places_is_not_settled() {
    load_with_course();
    open_checkout();
    QLineEdit* carried = ctm()->box(Box::carried_over);
    carried->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(carried, Qt::Key_Backspace);
    type_into(Box::carried_over, "9999999");
    QCOMPARE(text(Box::carried_over), QString("9,999,999"));
    QCOMPARE(text(Box::balance), QString("*,***,***"));
    QCOMPARE(ctm()->figures().stored_balance(), 10000499LL);
    script->answer(Answer::ok);
    QTest::mouseClick(ctm()->done_button(), Qt::LeftButton);
    QCOMPARE(int(script->asked().size()), 1);
    QCOMPARE(script->asked()[0].text, QStringLiteral("보너스 잔액이 너무 큽니다!!\n이월적립금을 확인하여 주세요."));
    QVERIFY(ctm());  // still open, nothing stored
    QCOMPARE(card("check"), 0L);
    QCOMPARE(member("bounus"), 3000L);
  }

  void clicking_the_change_box_moves_to_the_received_box() {
    load_with_course();
    open_checkout();
    ctm()->box(Box::used)->setFocus();
    QTest::mouseClick(ctm()->box(Box::change), Qt::LeftButton);
    QVERIFY(ctm()->box(Box::received)->hasFocus());
  }

  void losing_the_focus_closes_without_settling() {
    load_with_course();
    open_checkout();
    type_into(Box::used, "1000");
    QPointer<ctmoney> window = ctm();
    QWidget other;
    other.setWindowTitle("other");
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(window.isNull());
    QCOMPARE(card("check"), 0L);
    QCOMPARE(card("use"), 0L);
    QCOMPARE(member("bounus"), 3000L);
    QVERIFY(w->desk().loaded());  // the visit stays open on the main screen
  }

  void escape_closes_without_settling() {
    load_with_course();
    open_checkout();
    type_into(Box::used, "1000");
    QPointer<ctmoney> window = ctm();
    QTest::keyClick(ctm()->box(Box::received), Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(card("check"), 0L);
    QCOMPARE(member("bounus"), 3000L);
    QTRY_VERIFY(w->number_box()->hasFocus());
  }

  void opens_at_its_position_row_and_never_writes_it() {
    rows->set_window_position("desk1", "ctmo", {40, 50});
    load_with_course();
    open_checkout();
    QCOMPARE(ctm()->frameGeometry().topLeft(), QPoint(40, 50));
    ctm()->move(300, 200);
    QPointer<ctmoney> window = ctm();
    ctm()->close();
    QTRY_VERIFY(window.isNull());
    QCOMPARE(*rows->window_position("desk1", "ctmo"), (settings::WindowPosition{40, 50}));
  }

  // The window as the desk sees it, with the largest figures its boxes
  // hold: no caption or figure is cut. The picture goes to
  // VELMO_SCREENSHOT_DIR (the temporary folder without it).
  void picture_shows_every_caption_and_figure() {
    Put(*t->member1).t("id1", "000001").t("id2", "000099").n("bounus", 9999999);
    type_number("99");
    w->order_course(Course{QStringLiteral("디지털펌"), 9999999, 5, 90});
    open_checkout();
    type_into(Box::used, "1234567");
    type_into(Box::received, "9999999");
    type_into(Box::pline, "24");
    QStringList cut;
    for (QLabel* l : ctm()->findChildren<QLabel*>())
      if (l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width()) cut << l->text();
    for (QLineEdit* e : ctm()->findChildren<QLineEdit*>()) {
      const int room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 4;
      if (e->fontMetrics().horizontalAdvance(e->text()) > room) cut << e->text();
    }
    QCOMPARE(cut, QStringList());
    QPointer<ctmoney> window = ctm();
    ctm()->close();
    QTRY_VERIFY(window.isNull());

    // An everyday checkout for the picture.
    load_with_course();
    w->order_course(Course{QStringLiteral("디지털펌"), 80000, 5, 90});
    open_checkout();
    type_into(Box::used, "2500");
    type_into(Box::received, "100000");
    type_into(Box::pline, " 7");
    const QString dir = qEnvironmentVariable("VELMO_SCREENSHOT_DIR", QDir::tempPath());
    QVERIFY(ctm()->grab().save(QDir(dir).filePath("checkout.png")));
  }

  void opens_centred_without_a_row() {
    load_with_course();
    open_checkout();
    const QPoint centre = ctm()->frameGeometry().center();
    QVERIFY2((centre - w->frameGeometry().center()).manhattanLength() < 10, "centred over the main screen");
    QPointer<ctmoney> window = ctm();
    ctm()->close();
    QTRY_VERIFY(window.isNull());
    QVERIFY(!rows->window_position("desk1", "ctmo"));
  }
};

QTEST_MAIN(CtmoneyTest)
#include "ctmoney_test.moc"
