// A whole run of Velmo for the tests that drive it through its menu bar: the
// screens of this build wired in, the program started over a folder as one
// workstation, and the test's steps run once the main screen is up and the
// event loop turns. Whatever the steps do, the run ends within a minute.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>

#include "shell/app.h"
#include "wiring.h"

namespace velmo::testing {

// Runs Velmo over `dir` as `cuser`; `steps` is called with the running
// application once the main screen is shown. Returns what run_velmo returns.
inline int run_at_main_screen(const QString& dir, std::function<void(velmo::main_app&)> steps,
                              const QString& cuser = QStringLiteral("desk1")) {
  velmo::wire_screens();
  velmo::EntryOptions o;
  o.program_dir = dir;
  o.cuser = cuser;
  o.before_do = [&](velmo::main_app& app) {
    QTimer::singleShot(0, &app, [&] { QTimer::singleShot(0, &app, [&] { steps(app); }); });
    QTimer::singleShot(60000, &app, [&app] { app.end_loop(); });
  };
  return velmo::run_velmo(o);
}

}  // namespace velmo::testing
