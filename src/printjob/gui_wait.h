// The wait rule's screen side for the main program's windows.
//
// GuiWaitUi shows the busy pointer as an application-wide override cursor
// and waits up to one second in a local event loop for a key press. While it
// waits, keyboard and mouse input is taken by it and goes to no window, so
// a click cannot start a second print command inside the first one's wait.
// Part of the small library velmo_printjob_gui (Qt Gui), kept apart so that
// velmo_printjob itself needs Qt Core only.
#pragma once

#include <QObject>

class QEventLoop;

#include "printjob/wait_rule.h"

namespace velmo::printjob {

class GuiWaitUi : public QObject, public WaitUi {
  Q_OBJECT
 public:
  explicit GuiWaitUi(QObject* parent = nullptr);
  ~GuiWaitUi() override;

  void set_busy(bool busy) override;
  KeyWait wait_for_key() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool busy_ = false;
  bool waiting_ = false;
  KeyWait seen_ = KeyWait::timed_out;
  QEventLoop* loop_ = nullptr;
};

}  // namespace velmo::printjob
