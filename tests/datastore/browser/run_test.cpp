// The table browser and the settings window in a whole run of Velmo, wired
// as the program wires them: "Browse" closes every window and the run's
// tables and shows the minimal menu bar; a row marked in the browser is gone
// for the run once the browser closes, and the main menu bar, the shared
// cursors and a new main screen are back. "환경설정" closes the main screen
// too, and the main screen comes back through "주화면".
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "datastore/browser/lbrowse.h"
#include "datastore/check/folder.h"
#include "settings/form/environments.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/menu_path.h"
#include "shell/screens.h"
#include "support/checked_folder.h"
#include "support/whole_run.h"
#include "wiring.h"

using velmo::Answer;

namespace {

template <class W>
W* open_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<W*>(w); x && x->isVisible()) return x;
  return nullptr;
}

}  // namespace

class BrowseRun : public QObject {
  Q_OBJECT

 private slots:
  void browse_and_settings_from_the_menu() {
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    velmo::testing::lay_out_checked_folder(dir);
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);  // exit: yes; backup: no
    bool reached = false;

    velmo::testing::run_at_main_screen(dir, [&](velmo::main_app& app) {
      reached = true;
      QVERIFY(velmo::holds(velmo::screens().hall1));
      // A customer of the run, written through the shared cursor.
      QVERIFY(app.cursors().member1->append({xbase::FieldValue::of_text("id1", "000000"),
                                             xbase::FieldValue::of_text("id2", "000001"),
                                             xbase::FieldValue::of_text("name", velmo::cp949::to_std("지울이"))})
                  .ok());

      QAction* browse = velmo::testing::menu_action(app.window(), {"자료정리", "Browse"});
      QVERIFY(browse && browse->isEnabled());
      browse->trigger();
      QVERIFY(!velmo::holds(velmo::screens().hall1));
      QCOMPARE(app.window()->menuBar()->objectName(), QString("minimal_menu"));
      QVERIFY(!app.cursors().member1);
      auto* b = open_window<velmo::lbrowse>();
      QVERIFY(b);
      QVERIFY(xbase::deleted_visible());
      b->set_choose_table([&](QWidget*, const QString&) { return dir + "/basedata/member1.dbf"; });
      QTest::mouseClick(b->button("Open"), Qt::LeftButton);
      QVERIFY(b->browser().browsing());
      QVERIFY(b->browser().table().exclusive());
      QCOMPARE(b->browser().order(), std::string("ID"));
      QCOMPARE(b->grid()->model()->rowCount(), 1);
      QTest::mouseClick(b->button("삭제"), Qt::LeftButton);
      b->close();

      // Everything is back; the marked customer is invisible to the run.
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QVERIFY(app.cursors().all_open());
      QVERIFY(!xbase::deleted_visible());
      app.cursors().member1->first();
      QVERIFY(app.cursors().member1->eof());

      // The settings window.
      QAction* settings = velmo::testing::menu_action(app.window(), {"자료정리", "환경설정"});
      QVERIFY(settings && settings->isEnabled());
      settings->trigger();
      QVERIFY(!velmo::holds(velmo::screens().hall1));
      auto* e = open_window<velmo::environments>();
      QVERIFY(e);
      e->group_list()->setCurrentRow(1);
      QCOMPARE(velmo::settings::card_terminal_text("desk1"), QString("0,2,9600,n,8,1"));
      e->close();
      velmo::testing::menu_action(app.window(), {"주화면"})->trigger();
      QVERIFY(velmo::holds(velmo::screens().hall1));
      velmo::testing::menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QVERIFY(reached);
    QCOMPARE(script.unanswered(), 0);
  }
};

QTEST_MAIN(BrowseRun)
#include "run_test.moc"
