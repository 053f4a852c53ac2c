// Velmo as it is built: the screens of the other subsystems reached from the
// main menu bar, in a scratch program folder.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/ui/message.h"
#include "datastore/check/folder.h"
#include "frontdesk/hall1.h"
#include "menu_path.h"
#include "shell/app.h"
#include "shell/screens.h"
#include "wiring.h"

using velmo::Answer;

namespace {

using velmo::testing::menu_action;

}  // namespace

class ShellProgram : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test function, so the screens are wired when run_velmo() starts.
  void initTestCase() { velmo::wire_screens(); }

  void first_start_shows_the_front_desk_and_its_menu_screens() {
    QTemporaryDir tmp;
    velmo::testing::lay_out_fresh_folder(tmp.path());
    velmo::MessageScript script;
    // Two messages are expected in the whole run; the count after run_velmo() checks that neither
    // more nor fewer were asked.
    script.answer(Answer::ok).answer(Answer::cancel);
    velmo::EntryOptions o;
    o.program_dir = tmp.path();
    o.cuser = "desk1";
    o.before_do = [](velmo::main_app& app) {
      // A zero timer fires from the event loop, so these steps run once the loop is turning and
      // not inside the hook. With &app as context, the timer is dropped should the app go first.
      QTimer::singleShot(0, &app, [&app] {
        QVERIFY(qobject_cast<velmo::hall1*>(velmo::screens().hall1.data()));
        QCOMPARE(app.window()->centralWidget(), velmo::screens().hall1.data());
        // The course menu editor: each choice opens a further editor, the
        // one already open stays open.
        QAction* menu = menu_action(app.window(), {"기초자료", "메뉴표"});
        QVERIFY(menu && menu->isEnabled());
        menu->trigger();
        // A QPointer turns null when the widget is deleted, so the later check on `first` tells a
        // closed editor from an open one.
        QPointer<QWidget> first = velmo::screens().menu1.data();
        QVERIFY(first);
        menu->trigger();
        QPointer<QWidget> second = velmo::screens().menu1.data();
        QVERIFY(second);
        QVERIFY(second.data() != first.data());
        QVERIFY(first && first->isVisible());
        menu_action(app.window(), {"기초자료", "직원등록"})->trigger();
        QVERIFY(velmo::holds(velmo::screens().member2));
        // The customer windows and the postal lookup.
        for (const QStringList& e : QList<QStringList>{{"고객자료", "고객자료"}, {"고객자료", "ID찾기"}, {"기초자료", "우편번호"}})
          QVERIFY2(menu_action(app.window(), e)->isEnabled(), qPrintable(e.join(">")));
        menu_action(app.window(), {"고객자료", "ID찾기"})->trigger();
        QVERIFY(velmo::holds(velmo::screens().member11));
        menu_action(app.window(), {"기초자료", "우편번호"})->trigger();
        QVERIFY(velmo::holds(velmo::screens().posddd));
        // "주화면" shows the one main screen again.
        QPointer<QWidget> hall = velmo::screens().hall1.data();
        menu_action(app.window(), {"주화면"})->trigger();
        // The same pointer as before: the menu brings back the existing screen and does not build
        // a second one.
        QCOMPARE(velmo::screens().hall1.data(), hall.data());
        // "결산서" closes every window, the main screen included.
        QAction* settle = menu_action(app.window(), {"운영관리", "결산서"});
        // When the menu entry is disabled, the closing of the windows is not checked in this run.
        if (settle->isEnabled()) {
          settle->trigger();
          QVERIFY(velmo::holds(velmo::screens().lstl));
          // Null means that the main screen was destroyed, not just hidden, so the "주화면" step
          // below has to create a new one.
          QVERIFY(hall.isNull());
          QVERIFY(!velmo::holds(velmo::screens().member11));
          menu_action(app.window(), {"주화면"})->trigger();
          QVERIFY(velmo::holds(velmo::screens().hall1));
        }
        menu_action(app.window(), {"종료", "종료"})->trigger();
      });
    };
    velmo::run_velmo(o);
    QCOMPARE(int(script.asked().size()), 2);
    // After run_velmo() returns, the screens opened above must have been let go, including those
    // still open when the exit entry was chosen.
    QVERIFY(!velmo::holds(velmo::screens().hall1));
    QVERIFY(!velmo::holds(velmo::screens().menu1));
    QVERIFY(!velmo::holds(velmo::screens().member2));
    QVERIFY(!velmo::holds(velmo::screens().posddd));
    QVERIFY(!velmo::holds(velmo::screens().lstl));
  }
};

QTEST_MAIN(ShellProgram)
#include "program_test.moc"
