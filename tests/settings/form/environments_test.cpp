// The settings window under the offscreen platform: the boxes write their
// keys when they lose the focus, the entry list writes the terminal at once,
// and the boxes are shown and hidden as the group and entry ask.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "settings/form/environments.h"
#include "settings/settings.h"

using velmo::environments;
namespace s = velmo::settings;

class EnvironmentsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Types into a box and moves the focus away from it, as the user does.
  static void type_and_leave(environments& w, QLineEdit* box, const QString& text, QWidget* next) {
    w.activateWindow();
    box->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->selectAll();
    box->insert(text);  // typed (keyClicks takes Latin-1 only)
    next->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !box->hasFocus(); }));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(velmo::set_program_folder(dir_.path()));
  }
  void init() { QFile::remove(s::config_ini()); }

  void opens_on_the_shop_group() {
    s::set_shop_id_text("42");
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("환경설정"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.group_list()->currentRow(), 0);
    QCOMPARE(w.entry_list()->currentItem()->text(), QString("회원등록번호"));
    QCOMPARE(w.value_box()->text(), QString("42"));
    QVERIFY(w.value_box()->isVisible());
    QVERIFY(!w.second_box()->isVisible());
    QVERIFY(w.value_box()->property("korean_input").toBool());
    QVERIFY(w.second_box()->property("korean_input").toBool());
  }

  void leaving_the_boxes_writes_the_address() {
    s::set_shop_address("서울 종로구^1-2");
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.entry_list()->setCurrentRow(7);
    QCOMPARE(w.value_box()->text(), QString("서울 종로구"));
    QCOMPARE(w.second_box()->text(), QString("1-2"));
    QVERIFY(w.second_box()->isVisible());
    type_and_leave(w, w.second_box(), "77번지", w.value_box());
    QCOMPARE(s::shop_address(), QString("서울 종로구^77번지"));
    type_and_leave(w, w.value_box(), "서울 중구", w.entry_list());
    QCOMPARE(s::shop_address(), QString("서울 중구^77번지"));
    if (qEnvironmentVariableIsSet("VELMO_SCREENSHOT_DIR"))
      w.grab().save(qEnvironmentVariable("VELMO_SCREENSHOT_DIR") + "/environments-shop.png");
  }

  // The boxes hold no more than config.ini's readers take in, counted in
  // CP949 bytes: what the box shows is what is read back, nothing is cut.
  void boxes_keep_to_what_the_readers_take_in() {
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.entry_list()->setCurrentRow(1);  // 상호, 30
    type_and_leave(w, w.value_box(), "벨모라헤어앤뷰티아카데미강남본점", w.entry_list());
    QCOMPARE(w.value_box()->text(), QString("벨모라헤어앤뷰티아카데미강남본"));  // 15 syllables, 30 bytes
    QCOMPARE(s::shop_name(), w.value_box()->text());
    w.entry_list()->setCurrentRow(7);  // 주소: both parts and the "^" in 70
    type_and_leave(w, w.value_box(), "서울특별시 강남구 신사동 압구정로 134 벨모빌딩 2층 201호", w.second_box());
    QCOMPARE(velmo::cp949::width(w.value_box()->text()), 56);
    type_and_leave(w, w.second_box(), "후문 쪽 입구ABCé", w.value_box());
    QCOMPARE(w.second_box()->text(), QString("후문 쪽 입구A"));  // 13 bytes fit; é is no CP949
    QCOMPARE(s::shop_address(), w.value_box()->text() + "^" + w.second_box()->text());
    QCOMPARE(velmo::cp949::width(s::shop_address()), 70);
    w.group_list()->setCurrentRow(1);  // 보너스카드: 19 with the type and ","
    w.entry_list()->setCurrentRow(1);
    type_and_leave(w, w.value_box(), "2,115200,n,8,1,xxxxxxxx", w.entry_list());
    QCOMPARE(s::card_terminal_text("desk1"), QString("1,2,115200,n,8,1,xx"));  // 19 in all
  }

  void unchanged_box_is_written_when_left() {
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.entry_list()->setCurrentRow(1);
    w.activateWindow();
    w.value_box()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return w.value_box()->hasFocus(); }));
    QVERIFY(!QFile::exists(s::config_ini()));
    w.entry_list()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !w.value_box()->hasFocus(); }));
    QVERIFY(QFile::exists(s::config_ini()));
  }

  void typed_value_is_kept_when_the_window_closes() {
    environments* w = new environments("desk1");
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->entry_list()->setCurrentRow(1);
    w->activateWindow();
    w->value_box()->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return w->value_box()->hasFocus(); }));
    w->value_box()->insert("미용실 하나");
    w->close();
    QCOMPARE(s::shop_name(), QString("미용실 하나"));
  }

  void card_terminal_group() {
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.group_list()->setCurrentRow(1);
    QCOMPARE(s::card_terminal_text("desk1"), QString("0,2,9600,n,8,1"));
    QCOMPARE(w.entry_list()->currentItem()->text(), QString("미장착"));
    QVERIFY(!w.value_box()->isVisible());
    QCOMPARE(w.explanation()->text(), QString("보너스카드 리더기와의 통신을 설정합니다."));
    w.entry_list()->setCurrentRow(2);
    QCOMPARE(s::card_terminal_text("desk1"), QString("2,2,9600,n,8,1"));
    QVERIFY(w.value_box()->isVisible());
    type_and_leave(w, w.value_box(), "3,19200,e,7,1", w.entry_list());
    QCOMPARE(s::card_terminal_text("desk1"), QString("2,3,19200,e,7,1"));
    // Back to the shop data: the value box is shown again.
    w.group_list()->setCurrentRow(0);
    QVERIFY(w.value_box()->isVisible());
    QVERIFY(w.entry_list()->isVisible());
  }

  void modem_group_hides_the_entry_list() {
    environments w("desk1");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.group_list()->setCurrentRow(2);
    QVERIFY(!w.entry_list()->isVisible());
    QCOMPARE(w.value_box()->text(), QString("4,9600,n,8,1"));
    QVERIFY(!QFile::exists(s::config_ini()));
    type_and_leave(w, w.value_box(), "1,9600,n,8,1", w.group_list());
    QCOMPARE(s::dial_modem_text("desk1"), QString("1,9600,n,8,1"));
    if (qEnvironmentVariableIsSet("VELMO_SCREENSHOT_DIR"))
      w.grab().save(qEnvironmentVariable("VELMO_SCREENSHOT_DIR") + "/environments.png");
  }
};

QTEST_MAIN(EnvironmentsTest)
#include "environments_test.moc"
