// "출퇴근" > "출퇴근" and "출퇴근" > "정산" from the main menu of a whole run of
// Velmo: every other window is closed first (the main screen included), the
// window opens in the screen global `lwkr` over the run's staff tables, and
// what it records is in the tables of the program folder.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "datastore/check/folder.h"
#include "management/attendance/lwtime1.h"
#include "management/attendance/lwtime2.h"
#include "shell/app.h"
#include "shell/menu_path.h"
#include "shell/screens.h"
#include "support/checked_folder.h"
#include "support/whole_run.h"
#include "wiring.h"

using velmo::Answer;

class LwtimeMenu : public QObject {
  Q_OBJECT

 private slots:
  void clock_and_settlement_from_the_menu() {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    velmo::testing::lay_out_checked_folder(dir);
    velmo::MessageScript script;
    bool reached = false;

    velmo::testing::run_at_main_screen(dir, [&](velmo::main_app& app) {
      reached = true;
      auto* other = new QWidget;  // some other window of the run
      other->setAttribute(Qt::WA_DeleteOnClose);
      velmo::screens().member1 = other;
      other->show();
      QPointer<QWidget> other_guard = other;
      QVERIFY(velmo::holds(velmo::screens().hall1));

      // The clock: a new member clocks in by staff number.
      QAction* clock_entry = velmo::testing::menu_action(app.window(), {"운영관리", "출퇴근", "출퇴근"});
      QVERIFY(clock_entry);
      QVERIFY(clock_entry->isEnabled());
      clock_entry->trigger();
      QVERIFY(other_guard.isNull());
      QVERIFY(!velmo::holds(velmo::screens().hall1));
      auto* clock = qobject_cast<velmo::lwtime1*>(velmo::screens().lwkr.data());
      QVERIFY(clock);
      QVERIFY(clock->isVisible());
      QVERIFY(clock->windowTitle().startsWith(QStringLiteral("출퇴근(")));
      auto& worker = *clock->tables().worker;
      QVERIFY(worker.append({xbase::FieldValue::of_text("code1", "W000001"),
                             xbase::FieldValue::of_text("code2", "1001"),
                             xbase::FieldValue::of_text("name", velmo::cp949::to_std(QStringLiteral("한지수"))),
                             xbase::FieldValue::of_number("payrate", 9000)})
                  .ok());
      clock->code_box()->setText("1001");
      QTest::keyClick(clock->code_box(), Qt::Key_Return);
      QCOMPARE(clock->record_list()->model()->rowCount(), 1);

      // Chosen again: the open clock is closed with every other window
      // and one new clock shows the same records.
      QPointer<QWidget> first_clock = clock;
      velmo::testing::menu_action(app.window(), {"운영관리", "출퇴근", "출퇴근"})->trigger();
      QVERIFY(first_clock.isNull());
      clock = qobject_cast<velmo::lwtime1*>(velmo::screens().lwkr.data());
      QVERIFY(clock);
      int clocks = 0;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<velmo::lwtime1*>(w)) ++clocks;
      QCOMPARE(clocks, 1);
      QCOMPARE(clock->record_list()->model()->rowCount(), 1);

      // The settlement closes the clock and shows the member.
      QPointer<QWidget> clock_guard = clock;
      velmo::testing::menu_action(app.window(), {"운영관리", "출퇴근", "정산"})->trigger();
      QVERIFY(clock_guard.isNull());
      auto* pay = qobject_cast<velmo::lwtime2*>(velmo::screens().lwkr.data());
      QVERIFY(pay);
      QCOMPARE(pay->windowTitle(), QStringLiteral("근무정산"));
      QCOMPARE(pay->box("name")->text(), QStringLiteral("한지수"));
      QCOMPARE(pay->box("payrate")->text(), QStringLiteral("9000"));

      velmo::testing::menu_action(app.window(), {"주화면"})->trigger();
      QVERIFY(velmo::holds(velmo::screens().hall1));
      script.answer(Answer::ok).answer(Answer::cancel);  // exit: yes; backup: no
      velmo::testing::menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QVERIFY(reached);
    QVERIFY(!velmo::holds(velmo::screens().lwkr));

    // The shift and the clock's place are in the folder's tables.
    auto t = xbase::open_table((dir + "/workdata/worktime.dbf").toStdString());
    QVERIFY(t.ok());
    {
      xbase::Cursor c(t.value());
      c.first();
      QVERIFY(!c.eof());
      QCOMPARE(QString::fromStdString(c.text("code1")), QStringLiteral("W000001"));
      QCOMPARE(QString::fromStdString(c.text("time2")).trimmed(), QString());
    }
    t.value()->close();
    auto cfg = xbase::open_table((dir + "/config.dbf").toStdString());
    QVERIFY(cfg.ok());
    {
      xbase::Cursor c(cfg.value());
      QVERIFY(c.set_order("config").ok());
      QVERIFY(c.seek("y desk1               lwkr").ok());
      QVERIFY(c.found());
    }
    cfg.value()->close();
  }
};

QTEST_MAIN(LwtimeMenu)
#include "lwtime_menu_test.moc"
