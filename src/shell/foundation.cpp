/*
 * Passes the shell's questions, notices, shop ID and maker addresses on to other helpers, with
 * VELMO_SHELL_HAVE_MESSAGE choosing at build time between the message helper and plain QMessageBox
 * behind the same signatures.
 */
#include "shell/foundation.h"

#include "common/build_info.h"
#ifdef VELMO_SHELL_HAVE_MESSAGE
#include "common/ui/message.h"
#else
#include <QMessageBox>
#endif
#include "settings/settings.h"

namespace velmo::shell {

bool ask_ok_cancel(const QString& title, const QString& text, Icon icon, bool cancel_default) {
#ifndef VELMO_SHELL_HAVE_MESSAGE
  // Only while the message helper is not part of the build.
  QMessageBox box(icon == Icon::question ? QMessageBox::Question
                  : icon == Icon::information ? QMessageBox::Information
                                              : QMessageBox::NoIcon,
                  title, text, QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(cancel_default ? QMessageBox::Cancel : QMessageBox::Ok);
  // Escape or closing the box counts as Cancel in QMessageBox, so only a press of OK gives true.
  return box.exec() == QMessageBox::Ok;
#else
  Message m;
  m.title = title;
  m.text = text;
  m.buttons = Buttons::ok_cancel;
  m.icon = icon == Icon::question ? velmo::Icon::question
           : icon == Icon::information ? velmo::Icon::information
                                       : velmo::Icon::none;
  m.default_answer = cancel_default ? Answer::cancel : Answer::ok;
  return ask(m) == Answer::ok;
#endif
}

void tell_stop(const QString& title, const QString& text) {
#ifndef VELMO_SHELL_HAVE_MESSAGE
  QMessageBox::warning(nullptr, title, text);
#else
  // Text comes before title here, the reverse of QMessageBox::warning.
  velmo::tell(text, title, velmo::Icon::warning);
#endif
}

QString read_shop_id() { return settings::shop_id(); }

// The velmo:: prefix is needed: unqualified, the name would find this function itself and recurse
// without end.
QString maker_web() { return velmo::maker_web(); }
QUrl maker_home() { return QUrl(velmo::maker_home()); }
QUrl update_list_url() { return QUrl(velmo::update_list_url()); }

}  // namespace velmo::shell
