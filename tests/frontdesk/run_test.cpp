// The front desk in a whole run of Velmo from a fresh program folder: the
// main screen comes up, a new customer is registered, courses are ordered
// and finished, and the tables hold what the screen shows.
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include "common/numbers.h"
#include "common/ui/message.h"
#include "datastore/check/folder.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1.h"
#include "frontdesk/menu2.h"
#include "frontdesk/rowtext.h"
#include "frontdesk/wiring.h"
#include "shell/app.h"
#include "shell/screens.h"

using namespace velmo;

class FrontDeskRun : public QObject {
  Q_OBJECT

 private slots:
  void register_order_and_finish_from_a_fresh_folder() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    testing::lay_out_fresh_folder(tmp.path());
    QVERIFY2(QFile::exists(tmp.filePath("install/menulist.dbf")), "the seeds are not laid out");
    install_front_desk();
    MessageScript script;
    script.answer(Answer::ok);      // "새로운 고객을 등록합니다!!"
    script.answer(Answer::cancel);  // no backup copy at the end
    bool ran = false;

    EntryOptions o;
    o.program_dir = tmp.path();
    o.cuser = "desk1";
    o.before_do = [&](main_app& app) {
      QTimer::singleShot(0, &app, [&] {
        QTimer::singleShot(0, &app, [&] {
          ran = true;
          auto* w = qobject_cast<hall1*>(screens().hall1.data());
          QVERIFY(w);
          // The card terminal's code table is the shared hancode cursor.
          QVERIFY(app.cursors().hancode);
          QCOMPARE(w->tables().hancode, &*app.cursors().hancode);
          QTest::mouseClick(w->button("new_customer"), Qt::LeftButton);
          QCOMPARE(w->number_box()->text(), QString("000001"));
          QCOMPARE(cp949::decode(app.cursors().card->text("workno")), QString("   1"));
          // A visit without lines opens the course selection by itself.
          menu2* sel = w->selection();
          QVERIFY(sel);
          QVERIFY(sel->grid()->rowCount() > 0);
          sel->grid()->setCurrentCell(0, 3);
          sel->select();
          sel->select();  // the same course twice
          const long price = row::number(*app.cursors().work1, "price");
          const long time = row::number(*app.cursors().work1, "time");
          QCOMPARE(w->waiting_grid()->rowCount(), 2);
          QCOMPARE(w->remaining_box()->text(), remaining_text(2 * time));
          w->waiting_grid()->go_row(0);
          QTest::mouseClick(w->button("right"), Qt::LeftButton);
          QCOMPARE(w->finished_grid()->rowCount(), 1);
          QCOMPARE(w->remaining_box()->text(), remaining_text(time));
          QCOMPARE(row::number(*app.cursors().card, "price"), 2 * price);
          QCOMPARE(w->total_label()->text(), amount_text(double(2 * price)));
          app.end_loop();
        });
      });
      QTimer::singleShot(30000, &app, [&app] { app.end_loop(); });
    };
    run_velmo(o);
    QVERIFY(ran);
    // What the run left in the tables, read afresh.
    auto card = xbase::open_table(tmp.filePath("workdata/card.dbf").toStdString());
    QVERIFY(card.ok());
    xbase::Cursor c(card.value());
    c.first();
    QVERIFY(!c.eof());
    QCOMPARE(row::text(c, "id2"), QString("000001"));
    auto work = xbase::open_table(tmp.filePath("workdata/work.dbf").toStdString());
    xbase::Cursor l(work.value());
    long sum = 0, done = 0;
    for (l.first(); !l.eof(); l.next()) {
      sum += row::number(l, "price");
      done += row::number(l, "done");
    }
    QCOMPARE(row::number(c, "price"), sum);
    QCOMPARE(done, 1L);
  }
};

QTEST_MAIN(FrontDeskRun)
#include "run_test.moc"
