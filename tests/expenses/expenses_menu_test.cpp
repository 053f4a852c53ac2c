// "경비지출" from the main menu of a whole run of Velmo: the daily expense
// window opens in oexp1 (chosen twice, it is the same window), works on the
// run's expense tables, and a maintenance command that closes every window
// leaves the expense tables closed.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "datastore/catalogue/catalogue.h"
#include "datastore/check/folder.h"
#include "expenses/grid.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "shell/app.h"
#include "shell/menu_path.h"
#include "shell/screens.h"
#include "support/checked_folder.h"
#include "support/whole_run.h"
#include "wiring.h"

using velmo::Answer;

class ExpensesMenu : public QObject {
  Q_OBJECT

 private slots:
  void daily_expense_from_the_menu() {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    velmo::testing::lay_out_checked_folder(dir);
    velmo::MessageScript script;
    bool reached = false;

    velmo::testing::run_at_main_screen(dir, [&](velmo::main_app& app) {
      reached = true;
      QAction* entry = velmo::testing::menu_action(app.window(), {"운영관리", "경비지출"});
      QVERIFY(entry);
      QVERIFY(entry->isEnabled());
      entry->trigger();
      auto* daily = qobject_cast<velmo::lexp1*>(velmo::screens().oexp1.data());
      QVERIFY(daily);
      QVERIFY(daily->isVisible());
      QCOMPARE(daily->windowTitle(), QString("일간경비지출"));
      QVERIFY(velmo::holds(velmo::screens().hall1));  // the main screen stays
      entry->trigger();
      QCOMPARE(velmo::screens().oexp1.data(), static_cast<QWidget*>(daily));

      // A category of the shipped base data booked today through the base-data window.
      daily->companion_box()->setCurrentIndex(0);
      daily->open_companion();
      auto* base = qobject_cast<velmo::lexp0*>(velmo::screens().oexp0.data());
      QVERIFY(base);
      velmo::expense::ExpenseViews& v = velmo::expense::expense_views();
      v.expmoney->first();
      QVERIFY(!v.expmoney->eof());  // the shipped categories
      base->grid()->refresh();
      base->select();
      QCOMPARE(daily->grid()->row_count(), 1);
      const std::string ledger = v.expdmoney->table().path();

      // "결산서" closes every window; the expense tables close with them.
      velmo::testing::menu_action(app.window(), {"운영관리", "결산서"})->trigger();
      QVERIFY(!velmo::holds(velmo::screens().oexp1));
      QVERIFY(!velmo::holds(velmo::screens().oexp0));
      QVERIFY(!v.expdmoney && !v.expmoney && !v.exppmoney);
      {
        auto t = xbase::open_table(ledger, {xbase::Share::exclusive});
        QVERIFY(t.ok());  // nothing of this run holds it any more
        {
          xbase::Cursor c(t.value());
          c.first();
          QVERIFY(!c.eof());
          QCOMPARE(QString::fromStdString(c.text("ymd")), QDate::currentDate().toString("yyyy.MM.dd"));
        }
        t.value()->close();
      }
      script.answer(Answer::ok).answer(Answer::cancel);  // exit: yes; backup: no
      velmo::testing::menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QVERIFY(reached);
    QVERIFY(!velmo::holds(velmo::screens().oexp1));
  }
};

QTEST_MAIN(ExpensesMenu)
#include "expenses_menu_test.moc"
