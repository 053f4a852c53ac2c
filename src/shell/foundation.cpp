#include "shell/foundation.h"

#include "common/build_info.h"
#include "settings/settings.h"

#if __has_include("common/ui/message.h")
#include "common/ui/message.h"
#define VELMO_SHELL_HAVE_MESSAGE 1
#else
#include <QMessageBox>
#endif

namespace velmo::shell {

bool ask_ok_cancel(const QString& title, const QString& text, Icon icon, bool cancel_default) {
#ifdef VELMO_SHELL_HAVE_MESSAGE
  Message m;
  m.title = title;
  m.text = text;
  m.buttons = Buttons::OkCancel;
  m.icon = icon == Icon::question ? MessageIcon::Question
           : icon == Icon::information ? MessageIcon::Information
                                       : MessageIcon::None;
  m.default_button = cancel_default ? Answer::Cancel : Answer::Ok;
  return ask(m) == Answer::Ok;
#else
  QMessageBox box(icon == Icon::question ? QMessageBox::Question
                  : icon == Icon::information ? QMessageBox::Information
                                              : QMessageBox::NoIcon,
                  title, text, QMessageBox::Ok | QMessageBox::Cancel);
  box.setDefaultButton(cancel_default ? QMessageBox::Cancel : QMessageBox::Ok);
  return box.exec() == QMessageBox::Ok;
#endif
}

QString read_shop_id() { return settings::shop_id(); }

QString maker_web() { return velmo::maker_web(); }
QUrl maker_home() { return QUrl(velmo::maker_home()); }
QUrl update_list_url() { return QUrl(velmo::update_list_url()); }

}  // namespace velmo::shell
