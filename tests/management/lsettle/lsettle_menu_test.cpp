// "결산서" from the main menu of a whole run of Velmo: every other window is
// closed first (the main screen included), the settlement screen opens in
// the screen global `lstl`, and its statements read the run's shared
// cursors.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "datastore/check/check.h"
#include "datastore/check/folder.h"
#include "management/lsettle/lsettle.h"
#include "printjob/job_files.h"
#include "shell/app.h"
#include "shell/menu_path.h"
#include "shell/screens.h"
#include "wiring.h"

using velmo::Answer;

namespace {

using velmo::testing::menu_action;

// Answers escape to the first wait, so a job still pending in the folder would end the print as
// dropped instead of stalling the test.
class NoWait : public velmo::printjob::WaitUi {
 public:
  void set_busy(bool) override {}
  velmo::printjob::KeyWait wait_for_key() override { return velmo::printjob::KeyWait::escape; }
};
class NoStart : public velmo::printjob::ProgramStarter {
 public:
  int started = 0;
  // Counts the call and reports success without running a program, so the job files stay on disk
  // for the test to read back.
  bool start_detached(const QString&, const QString&, QString*) override { return ++started, true; }
};

}  // namespace

class LsettleMenu : public QObject {
  Q_OBJECT

 private slots:
  void settlement_from_the_menu() {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    velmo::testing::lay_out_fresh_folder(dir);
    {
      // The check is run and closed in its own block, before the run opens the same folder.
      velmo::dbcheck::Check check(dir.toStdString(), "desk1");
      check.open();
      check.run();
      check.close();
    }
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);  // exit: yes; backup: no
    NoWait wait;
    NoStart start;
    bool reached = false;

    velmo::wire_screens();
    velmo::EntryOptions o;
    o.program_dir = dir;
    o.cuser = "desk1";
    // The second zero timer is queued only when the first fires, so the steps run in a later pass
    // of the event loop. The captured locals stay valid because they outlive the run_velmo call
    // below.
    o.before_do = [&](velmo::main_app& app) {
      QTimer::singleShot(0, &app, [&] {
        QTimer::singleShot(0, &app, [&] {
          // A failed QVERIFY in here returns from this lambda only, so this flag tells the outer
          // function that the steps were entered at all.
          reached = true;
          auto* other = new QWidget;  // some other window of the run
          // Without this attribute, close() would only hide the window and the QPointer below
          // would never become null.
          other->setAttribute(Qt::WA_DeleteOnClose);
          velmo::screens().member1 = other;
          other->show();
          QPointer<QWidget> other_guard = other;
          QPointer<QWidget> hall1_guard = velmo::screens().hall1.data();
          QVERIFY(hall1_guard);  // the main screen of the start

          QAction* entry = menu_action(app.window(), {"운영관리", "결산서"});
          QVERIFY(entry);
          QVERIFY(entry->isEnabled());
          entry->trigger();
          // Checked directly after trigger(), so the other windows must already be destroyed when
          // the menu action returns, not merely hidden.
          QVERIFY(other_guard.isNull());
          QVERIFY(!velmo::holds(velmo::screens().hall1));
          QVERIFY(hall1_guard.isNull());
          auto* screen = qobject_cast<velmo::lsettle*>(velmo::screens().lstl.data());
          QVERIFY(screen);
          QVERIFY(screen->isVisible());
          QCOMPARE(screen->windowTitle(), QString("결산인쇄"));

          // Today's sales, written through the run's shared cursor.
          const QString today = QDate::currentDate().toString("yyyy.MM.dd");
          auto& work = *app.cursors().work1;
          QVERIFY(work.append({xbase::FieldValue::of_text("ymd", today.toStdString()),
                               xbase::FieldValue::of_number("service", 0),
                               xbase::FieldValue::of_text("worker", velmo::cp949::to_std(QString("한지수"))),
                               xbase::FieldValue::of_number("price", 25000)})
                      .ok());
          // Must come before print(), or the screen would use its real wait and start.
          screen->set_print_seams(&wait, &start);
          screen->print();
          QVERIFY(screen->last_result().ok());
          QCOMPARE(start.started, 1);
          // The same folder and workstation as in the entry options, so the path names the table
          // just printed.
          const velmo::printjob::JobPlace place{dir, "desk1"};
          {
            auto job = xbase::open_table(place.table_path().toStdString());
            QVERIFY(job.ok());
            {
              xbase::Cursor c(job.value());
              // Total rows come before the designer rows; with a single sale of 25000 the last row
              // is that designer's, with the same amount.
              c.last();
              QCOMPARE(velmo::cp949::decode(c.text("name")).trimmed(), QString("한지수"));
              QCOMPARE(c.number("price"), 25000.0);
            }
            // The cursor's block has ended by now, so nothing still reads the table when it
            // closes.
            job.value()->close();
          }

          // The main screen comes back through "주화면".
          menu_action(app.window(), {"주화면"})->trigger();
          QVERIFY(velmo::holds(velmo::screens().hall1));
          // Leaving uses up the two scripted answers in order.
          menu_action(app.window(), {"종료", "종료"})->trigger();
        });
      });
      // Whatever happens above, the run ends.
      QTimer::singleShot(60000, &app, [&app] { app.end_loop(); });
    };
    velmo::run_velmo(o);
    QVERIFY(reached);
    QVERIFY(!velmo::holds(velmo::screens().lstl));
  }
};

QTEST_MAIN(LsettleMenu)
#include "lsettle_menu_test.moc"
