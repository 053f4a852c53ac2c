/*
 * Shows a modal question or notice and reduces the answer to a bool; a script, when set, gets the
 * whole message first and no box is built.
 */
#include "frontdesk/deskmessage.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "common/build_info.h"

namespace velmo {

std::function<bool(const DeskMessage&)> desk_message_script;

QString brand_title() { return QStringLiteral("Orvane"); }

QString maker_title() { return maker_web(); }

bool desk_message(QWidget* parent, const DeskMessage& m) {
  if (desk_message_script) return desk_message_script(m);
  QMessageBox box(parent);
  box.setWindowTitle(m.title);
  box.setText(m.text);
  box.setIcon(m.icon == DeskMessage::stop       ? QMessageBox::Critical
              : m.icon == DeskMessage::question ? QMessageBox::Question
                                                : QMessageBox::Information);
  if (m.ok_cancel) {
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("취소"));
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("확인"));
  }
  // The box is the timer's context object, so a timer still pending after the box is gone never
  // calls into it. Running out of time ends the box with Ok, so the caller gets true.
  if (m.timeout_ms > 0) QTimer::singleShot(m.timeout_ms, &box, [&box] { box.done(QMessageBox::Ok); });
  return box.exec() == QMessageBox::Ok;
}

}  // namespace velmo
