// The customer windows in a whole run of Velmo from a fresh program folder,
// wired as the program wires them: the menu entries are enabled, a new
// customer is filled in with a looked-up address and shows on the main
// screen, the search finds that customer by name, and the menu's postal
// lookup changes no customer.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QtTest>

#include "common/ui/message.h"
#include "customers/member1.h"
#include "customers/member11.h"
#include "customers/posddd.h"
#include "datastore/check/folder.h"
#include "frontdesk/hall1.h"
#include "frontdesk/rowtext.h"
#include "wiring.h"  // the program's own wiring of the screens
#include "shell/app.h"
#include "shell/screens.h"
#include "shell/menu_path.h"
#include "support/whole_run.h"

using namespace velmo;
using Box = CustomerRecord::Box;
using Level = PostalLookup::Level;

namespace {

// An entry of a pad of the main menu bar.
QAction* menu_entry(QMainWindow* w, const QString& pad, const QString& text) {
  return testing::menu_action(w, {pad, text});
}

void leave(QLineEdit* e, const QString& text) {
  e->setFocus();
  e->setText(text);
  e->setModified(true);
  QTest::keyClick(e, Qt::Key_Return);
}

}  // namespace

class CustomersRun : public QObject {
  Q_OBJECT

 private slots:
  void register_look_up_the_address_and_find_the_customer_again() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    testing::lay_out_fresh_folder(tmp.path());
    QVERIFY2(QFile::exists(tmp.filePath("install/posddds.dbf")), "the seeds are not laid out");
    MessageScript script;
    script.answer(Answer::ok);      // "새로운 고객을 등록합니다!!"
    script.answer(Answer::cancel);  // no backup copy at the end
    bool ran = false;

    testing::run_at_main_screen(tmp.path(), [&](main_app& app) {
      ran = true;
      auto* desk = qobject_cast<hall1*>(screens().hall1.data());
      QVERIFY(desk);
      for (auto [pad, entry] : {std::pair{"고객자료", "고객자료"}, {"고객자료", "ID찾기"}, {"기초자료", "우편번호"}}) {
        QAction* a = menu_entry(app.window(), QString::fromUtf8(pad), QString::fromUtf8(entry));
        QVERIFY2(a && a->isEnabled(), entry);
      }

      // A new customer: the record opens on the appended row.
      QTest::mouseClick(desk->button("new_customer"), Qt::LeftButton);
      auto* record = qobject_cast<member1*>(screens().member1.data());
      QVERIFY(record);
      QCOMPARE(record->windowTitle(), app.seqno() + "-000001상세정보");
      leave(record->box(Box::name), "정하늘");
      leave(record->box(Box::mobile), "010-4321-8765");
      QTest::mouseClick(record->findChild<QPushButton*>("lookup"), Qt::LeftButton);
      auto* lookup = qobject_cast<posddd*>(screens().posddd.data());
      QVERIFY(lookup);
      QListWidget* provinces = lookup->list(Level::province);
      provinces->setFocus();
      provinces->setCurrentItem(provinces->findItems("경기도", Qt::MatchExactly).front());
      QTest::mouseClick(lookup->button("ok"), Qt::LeftButton);
      QVERIFY(!screens().posddd || !screens().posddd->isVisible());
      QCOMPARE(record->box(Box::ddd)->text(), QString("031"));
      QVERIFY(record->box(Box::adress1)->text().startsWith("경기도 수원시 "));
      record->close();
      // The main screen shows the customer, the record's values stored.
      QCOMPARE(desk->number_box()->text(), QString("000001"));
      QCOMPARE(row::text(*app.cursors().member1, "name"), QString("정하늘"));
      QVERIFY(row::text(*app.cursors().member1, "adress1").startsWith("경기도 수원시 "));

      // Found again by name from the menu.
      desk->load_customer({}, "");
      menu_entry(app.window(), "고객자료", "ID찾기")->trigger();
      auto* search = qobject_cast<member11*>(screens().member11.data());
      QVERIFY(search);
      leave(search->box(CustomerSearch::Kind::name), "정");
      QCOMPARE(search->grid()->currentIndex().row(), 0);
      QTest::mouseClick(search->findChild<QPushButton*>("back"), Qt::LeftButton);
      QCOMPARE(desk->number_box()->text(), QString("000001"));
      QCOMPARE(desk->desk().last_number(), QString("000001"));
      QCOMPARE(app.cursors().member1->order(), std::string("ID"));

      // The menu's lookup: confirming changes no customer.
      menu_entry(app.window(), "기초자료", "우편번호")->trigger();
      auto* from_menu = qobject_cast<posddd*>(screens().posddd.data());
      QVERIFY(from_menu);
      QListWidget* p = from_menu->list(Level::province);
      p->setFocus();
      p->setCurrentItem(p->findItems("부산광역시", Qt::MatchExactly).front());
      QTest::mouseClick(from_menu->button("ok"), Qt::LeftButton);
      QVERIFY(row::text(*app.cursors().member1, "adress1").startsWith("경기도 수원시 "));
      app.end_loop();
    });
    QVERIFY(ran);
    QCOMPARE(script.unanswered(), 0);
  }
};

QTEST_MAIN(CustomersRun)
#include "run_test.moc"
