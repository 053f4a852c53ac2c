#include "datastore/browser/wiring.h"

#include "datastore/browser/lbrowse.h"
#include "settings/form/environments.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {
namespace {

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

}  // namespace

void install_maintenance_windows() {
  Openers& o = openers();
  o.table_browser = &open_table_browser;
  o.settings_form = &open_settings_form;
}

}  // namespace velmo
