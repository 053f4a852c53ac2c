// The settlement screen "결산인쇄" and krinp's preview on a desktop of its
// own (Xvfb with openbox): the settlement screen stays on top of the desk,
// so the preview that krinp opens for a statement must come up above it
// and take the keyboard, or it would sit behind the screen that asked for
// it. What lies above what, and which window is active, is read from the
// window manager through the X server (xprop, xdotool).
#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <signal.h>

#include "common/ui/message.h"
#include "management/lsettle/lsettle.h"
#include "salon.h"
#include "support/x_desktop.h"

using namespace velmo;
using namespace velmo::settle;
using namespace velmo::settle::fixture;

namespace {

// What a desktop tool prints, or an empty text when it fails.
QString ask_desktop(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A key through the X server, to the window that has the focus.
bool on_desktop(const QStringList& args) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), args);
  return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// The window ids of a root window property that lists windows, in its order
// (for _NET_CLIENT_LIST_STACKING: bottom first).
QList<WId> root_windows(const char* property) {
  const QString text = ask_desktop("xprop", {"-root", "-notype", property});
  QList<WId> ids;
  static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
  for (auto it = hex.globalMatch(text); it.hasNext();) ids.append(WId(it.next().captured().toULongLong(nullptr, 16)));
  return ids;
}

// The shown top-level window with this title (0 when there is none).
WId window_named(const QString& title) {
  const QStringList ids =
      ask_desktop("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
  return ids.size() == 1 ? WId(ids.front().toULongLong()) : 0;
}

// Where the window lies in the stacking order (-1 when not listed).
qsizetype stack_place(WId id) { return root_windows("_NET_CLIENT_LIST_STACKING").indexOf(id); }

WId active_window() {
  const QList<WId> ids = root_windows("_NET_ACTIVE_WINDOW");
  return ids.isEmpty() ? 0 : ids.front();
}

}  // namespace

class LsettleDesktop : public QObject {
  Q_OBJECT

  qint64 krinp_pid_ = 0;
  std::unique_ptr<MessageScript> script_;

 private slots:
  void init() { script_ = std::make_unique<MessageScript>(); }
  void cleanup() {
    script_.reset();
    // krinp runs apart from this process; a failed check leaves its preview open.
    if (krinp_pid_ > 0) ::kill(pid_t(krinp_pid_), SIGTERM);
    krinp_pid_ = 0;
  }

  void krinp_preview_comes_up_above_the_settlement_screen_and_active() {
    Salon s;
    march_sales(s);
    const QString missing_program = s.add_print_program();
    QVERIFY2(missing_program.isEmpty(), qPrintable(missing_program));
    // No krin.ini: krinp previews the statement.
    qputenv("VELMO_CUSER", "desk1");  // krinp takes the workstation from its environment

    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE_WITH_TIMEOUT(active_window(), w.winId(), 10000);

    QTest::mouseClick(w.period_button(PeriodKind::monthly), Qt::LeftButton);
    QTest::mouseClick(w.print_button(), Qt::LeftButton);
    QVERIFY(w.last_result().ok());

    WId preview = 0;
    QTRY_VERIFY_WITH_TIMEOUT((preview = window_named("Print_krin")) != 0, 60000);
    krinp_pid_ = ask_desktop("xdotool", {"getwindowpid", QString::number(preview)}).trimmed().toLongLong();
    // Both listed by the window manager, the preview above the settlement
    // screen and holding the keyboard.
    QTRY_VERIFY_WITH_TIMEOUT(stack_place(preview) >= 0 && stack_place(w.winId()) >= 0, 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(stack_place(preview) > stack_place(w.winId()) && active_window() == preview,
                              qPrintable(QString("stacking (bottom first) %1, active %2, preview %3, settlement %4")
                                             .arg(ask_desktop("xprop", {"-root", "-notype", "_NET_CLIENT_LIST_STACKING"}).trimmed())
                                             .arg(active_window(), 0, 16)
                                             .arg(preview, 0, 16)
                                             .arg(w.winId(), 0, 16)),
                              10000);

    // Escape closes the preview; krinp ends and removes the job files.
    QVERIFY(on_desktop({"key", "Escape"}));
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(s.place().table_path()), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(window_named("Print_krin"), WId(0), 10000);
    krinp_pid_ = 0;
  }
};

int main(int argc, char** argv) {
  return velmo::testing::run_on_x_desktop(argc, argv, [](int c, char** v) {
    QApplication app(c, v);
    LsettleDesktop test;
    return QTest::qExec(&test, c, v);
  });
}
#include "lsettle_desktop_test.moc"
