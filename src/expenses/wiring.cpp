/*
 * Fills the daily expense opener with a callback that refreshes the shared expense context on each
 * call, before the window opens.
 */
#include "expenses/wiring.h"

#include "expenses/lexp.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {

void install_expense_windows() {
  openers().daily_expense = [] {
    main_app* app = oapp();
    if (!app) return;
    ExpenseContext& cx = expense_context();
    cx.program_dir = app->program_dir();
    cx.cuser = app->cuser();
    cx.error = [](const xbase::Status& s, const char* method, int line) {
      // The application is looked up again at each error, so no pointer to it is kept.
      if (main_app* a = oapp()) a->Error(s, errors::Doing::write, method, line);
    };
    open_daily_expense();
  };
}

}  // namespace velmo
