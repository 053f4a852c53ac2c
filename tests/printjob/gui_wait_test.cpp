// The screen side of the wait: the busy pointer and the key wait.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "printjob/gui_wait.h"

using velmo::printjob::GuiWaitUi;
using velmo::printjob::KeyWait;

// Drives a real GuiWaitUi inside a Qt application. The busy state is read from the
// application-wide override cursor, and the key wait is fed with events posted just before the
// call, which stay queued until the wait processes them.
class GuiWaitTest : public QObject {
  Q_OBJECT
 private slots:
  void busy_pointer_is_set_and_restored() {
    {
      GuiWaitUi ui;
      ui.set_busy(true);
      QVERIFY(QGuiApplication::overrideCursor());
      QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
      ui.set_busy(true);  // twice on is still one override
      // Qt stacks override cursors, so a second push above would leave one in place after this
      // single call.
      ui.set_busy(false);
      QVERIFY(!QGuiApplication::overrideCursor());
      ui.set_busy(true);
    }
    // Destroyed while busy: the pointer is back to normal.
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  void escape_and_other_keys_end_the_wait() {
    QWindow window;
    QFETCH(int, key);
    QFETCH(int, expected);
    GuiWaitUi ui;
    // Allocated with new because postEvent takes ownership of the event.
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCOMPARE(int(ui.wait_for_key()), expected);
  }
  // Qt Test finds this by the _data suffix and runs the test once for each row.
  void escape_and_other_keys_end_the_wait_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(KeyWait::escape);
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(KeyWait::key);
    QTest::newRow("A") << int(Qt::Key_A) << int(KeyWait::key);
  }

  void a_key_during_the_wait_reaches_no_window() {
    struct Counter : QObject {
      int keys = 0;
      bool event(QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        return QObject::event(e);
      }
    } target;
    GuiWaitUi ui;
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(ui.wait_for_key(), KeyWait::escape);
    // The press was addressed to target, so a count of 0 shows that the wait took it before
    // delivery.
    QCOMPARE(target.keys, 0);
  }
};

QTEST_MAIN(GuiWaitTest)
#include "gui_wait_test.moc"
