/*
 * Shows the busy pointer and runs a nested event loop that ends on a key press or after one
 * second. During the loop the object is an event filter on the whole application: the filter
 * records the key in seen_ and quits the loop, and wait_for_key() then returns seen_.
 */
#include "gui_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>

namespace velmo::printjob {

GuiWaitUi::GuiWaitUi(QObject* parent) : QObject(parent) {}

GuiWaitUi::~GuiWaitUi() { set_busy(false); }

void GuiWaitUi::set_busy(bool busy) {
  // Override cursors stack, so a repeated call must not push a second one that a single restore
  // would leave in place.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QGuiApplication::restoreOverrideCursor();
}

KeyWait GuiWaitUi::wait_for_key() {
  QEventLoop loop;
  QTimer second;
  second.setSingleShot(true);
  QObject::connect(&second, &QTimer::timeout, &loop, &QEventLoop::quit);
  seen_ = KeyWait::timed_out;
  waiting_ = true;
  loop_ = &loop;
  qApp->installEventFilter(this);
  second.start(1000);
  loop.exec();
  qApp->removeEventFilter(this);
  loop_ = nullptr;
  waiting_ = false;
  return seen_;
}

bool GuiWaitUi::eventFilter(QObject* watched, QEvent* event) {
  if (!waiting_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Modifier keys alone are no key press for the wait.
      switch (key->key()) {
        case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
          return true;
        default: break;
      }
      seen_ = key->key() == Qt::Key_Escape ? KeyWait::escape : KeyWait::key;
      if (loop_) loop_->quit();
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    default:
      // Timer and paint events must pass, or the one-second timer could not end the wait.
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace velmo::printjob
