/*
 * Hands three window-opening functions to the shell's openers. Each takes the running application
 * from oapp(), does nothing when there is none, and passes a new window to show_now. The table
 * browser and the bonus check reach back into the application through lambdas given to their
 * constructors.
 */
#include "datastore/browser/wiring.h"

#include <QDate>

#include "datastore/bonuscheck/bonuscheck_window.h"
#include "datastore/browser/lbrowse.h"
#include "frontdesk/hall1.h"
#include "settings/form/environments.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {
namespace {

// Qt deletes the window once it closes, so an opener must not keep the pointer beyond that.
void show_now(QWidget* w) {
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  w->raise();
  w->activateWindow();
}

void open_table_browser() {
  main_app* a = oapp();
  if (!a) return;
  BrowseHooks hooks;
  // The hooks hold the bare pointer `a`, so the application has to outlive the browser window.
  hooks.install_minimal_menu = [a] { a->install_minimal_menu(); };
  hooks.close_tables = [a] { a->close_tables(); };
  hooks.reopen = [a] {
    if (a->loop_ended()) return;  // the run is ending: nothing comes back
    a->install_main_menu();
    if (a->dbopen()) a->open_main_screen();
  };
  show_now(new lbrowse(a->program_dir(), hooks));
}

void open_settings_form() {
  main_app* a = oapp();
  if (!a) return;
  show_now(new environments(a->cuser()));
}

// Reads only: opened over the running desk, no window is closed first.
void open_bonus_check() {
  main_app* a = oapp();
  if (!a) return;
  const QString own_shop = a->seqno();
  auto* w = new BonusCheckWindow(a->program_dir(), QDate::currentDate().toString("yyyy.MM.dd"),
                                 [own_shop](const QString& id1, const QString& id2) {
                                   // Looked up afresh, because this runs long after the opener has
                                   // returned.
                                   main_app* app = oapp();
                                   if (!app) return;
                                   if (!screens().hall1) app->open_main_screen();
                                   // Tested again, since open_main_screen may leave hall1 unset.
                                   if (auto* h = qobject_cast<hall1*>(screens().hall1.data())) {
                                     h->show();
                                     h->raise();
                                     h->activateWindow();
                                     // An id1 equal to this shop's own seqno is passed on as an
                                     // empty string.
                                     h->load_customer(id1 == own_shop ? QString() : id1, id2);
                                   }
                                 });
  show_now(w);
  w->refresh();
}

}  // namespace

void install_maintenance_windows() {
  Openers& o = openers();
  o.table_browser = &open_table_browser;
  o.settings_form = &open_settings_form;
  o.bonus_check = &open_bonus_check;
}

}  // namespace velmo
