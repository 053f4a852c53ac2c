// The front desk where its behaviour depends on the focus moving between
// windows, on a desktop of its own (Xvfb with openbox): a normal start hands
// the keyboard to the number box, the course selection reads the course
// table again when it gets the focus, and checkout closes unsettled when
// the desk turns to the main screen. Keys typed here go through the X
// server (xdotool) to whichever window has the focus, as a keyboard's do.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "common/program_folder.h"
#include "common/ui/message.h"
#include "desk_tables.h"
#include "fixture_tables.h"
#include "frontdesk/ctmoney.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1.h"
#include "frontdesk/hall1_card.h"
#include "frontdesk/menu2.h"
#include "frontdesk/rowtext.h"
#include "settings/config_rows.h"
#include "settings/settings.h"
#include "shell/screens.h"
#include "shell/splash.h"
#include "support/checked_folder.h"
#include "support/whole_run.h"
#include "support/x_desktop.h"

using namespace velmo;
using velmo::testing::Tables;

namespace {

// Keys and clicks through the X server, as the keyboard and the mouse send
// them (keys go to the window that has the focus).
bool type_on_desktop(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// A click in the middle of `widget`, through the X server.
void click_on(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center());
  QVERIFY(type_on_desktop({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Tables> t;
  std::unique_ptr<MessageScript> script;
  std::unique_ptr<settings::MemoryConfigRows> rows;
  QPointer<hall1> w;

  void open_desk() {
    t = std::make_unique<Tables>();
    set_program_folder(t->folder());
    settings::set_course_category(0, QStringLiteral("커트"));
    testing::add_course(*t, "0", "01", "01", "남성커트", 10000, 5, 40);
    testing::add_customer(*t, "000001", "000012", "김철수", 2500);
    w = new hall1(testing::hall1_tables(*t), "000001", "desk1");
    w->resize(1024, 768);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
  }
  int course_row(const QString& name) {
    CursorGrid* g = w->selection()->grid();
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->text(r, 3) == name) return r;
    return -1;
  }

 private slots:
  void init() {
    script = std::make_unique<MessageScript>();
    rows = std::make_unique<settings::MemoryConfigRows>();
    settings::install_config_rows(rows.get());
  }
  void cleanup() {
    delete w.data();
    settings::install_config_rows(nullptr);
    rows.reset();
    script.reset();
    t.reset();
  }

  // A course added in the course menu editor (here: another cursor over the
  // course table) shows when the desk comes back to the selection.
  void selection_reads_the_courses_again_when_it_gets_the_focus() {
    open_desk();
    w->load_customer({}, QStringLiteral("12"));
    QVERIFY(w->selection());
    QVERIFY(course_row("남성커트") >= 0);
    testing::add_course(*t, "0", "01", "02", "드라이", 8000, 5, 20);
    QCOMPARE(course_row("드라이"), -1);
    // The desk turns to the main screen, then back to the selection.
    click_on(w->total_label());
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(w), 10000);
    click_on(w->selection()->name_box());
    QTRY_VERIFY_WITH_TIMEOUT(course_row("드라이") >= 0, 10000);
  }

  // Turning to the main screen closes checkout without settling anything.
  void checkout_closes_unsettled_when_the_desk_turns_to_the_main_screen() {
    open_desk();
    w->load_customer({}, QStringLiteral("12"));
    w->order_course(Course{QStringLiteral("남성커트"), 10000, 5, 40});
    w->selection()->close();
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QPointer<ctmoney> checkout = w->card().checkout();
    QVERIFY(checkout);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(checkout.data()));
    click_on(w->total_label());
    QTRY_VERIFY_WITH_TIMEOUT(checkout.isNull(), 10000);
    QCOMPARE(long(row::number(*t->card, "check")), 0L);
    QCOMPARE(long(row::number(*t->member1, "bounus")), 2500L);
    QTRY_VERIFY(w->number_box()->hasFocus());
  }

  // A normal start (splash, then the main screen): the first customer
  // number typed on the keyboard goes into the number box at once.
  void after_the_splash_the_number_box_takes_the_keyboard() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    testing::lay_out_checked_folder(dir.path());
    install_splash();
    splash_options().server = QUrl(QStringLiteral("http://127.0.0.1:9/"));  // nothing listens there
    splash_options().wait_second = [] {};
    script->answer(Answer::cancel);  // no backup copy at the end
    bool reached = false;
    testing::run_at_main_screen(dir.path(), [&](main_app& app) {
      QTRY_VERIFY_WITH_TIMEOUT(holds(screens().hall1), 30000);
      auto* desk = qobject_cast<hall1*>(screens().hall1.data());
      QVERIFY(desk);
      QTRY_VERIFY_WITH_TIMEOUT(desk->number_box()->hasFocus(), 5000);
      QVERIFY(type_on_desktop({"type", "--delay", "50", "12"}));
      QTRY_COMPARE_WITH_TIMEOUT(desk->number_box()->text(), QString("12"), 5000);
      reached = true;
      app.end_loop();
    });
    QVERIFY(reached);
  }
};

int main(int argc, char** argv) {
  return velmo::testing::run_on_x_desktop(argc, argv, [](int c, char** v) {
    QApplication app(c, v);
    DesktopTest test;
    return QTest::qExec(&test, c, v);
  });
}
#include "desktop_test.moc"
