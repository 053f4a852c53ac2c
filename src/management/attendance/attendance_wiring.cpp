/*
 * Registers two openers that create an attendance window on demand. An opener opens the staff
 * tables first, hands them over to the new window and stores that window in lwkr.
 */
#include "attendance_wiring.h"

#include "management/attendance/lwtime1.h"
#include "management/attendance/lwtime2.h"
#include "settings/config_rows.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {

namespace {

std::unique_ptr<attend::StaffTables> open_tables(main_app& app) {
  auto t = std::make_unique<attend::StaffTables>();
  std::string failed;
  if (xbase::Status s = t->open(app.program_dir(), &failed); !s.ok()) {
    app.Error(s, errors::Doing::open, "Load", __LINE__);
    return nullptr;
  }
  return t;
}

// Looks the application up at each error instead of keeping a pointer; when oapp() gives none, the
// error is dropped.
StoreErrorHandler to_app() {
  return [](const xbase::Status& s, const char* method, int line) {
    if (main_app* app = oapp()) app->Error(s, errors::Doing::write, method, line);
  };
}

template <class W>
void open_window() {
  main_app* app = oapp();
  if (!app) return;
  auto tables = open_tables(*app);
  if (!tables) return;
  auto* w = new W(std::move(tables), app->cuser(), settings::config_rows());
  w->set_error_handler(to_app());
  w->setAttribute(Qt::WA_DeleteOnClose);
  screens().lwkr = w;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void install_attendance_windows() {
  Openers& o = openers();
  o.attendance = [] { open_window<lwtime1>(); };
  o.worktime_settlement = [] {
    // Only one attendance window at a time: the settlement replaces a clock
    // that is still open.
    release(screens().lwkr);
    // If the old window is still held after the release, no second one opens.
    if (holds(screens().lwkr)) return;
    open_window<lwtime2>();
  };
}

}  // namespace velmo
