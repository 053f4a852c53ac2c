#include "wiring.h"

#include <QWidget>

#include "shell/app.h"
#include "shell/screens.h"

#ifdef VELMO_HAVE_FRONTDESK
#include "frontdesk/wiring.h"
#endif
#ifdef VELMO_HAVE_CUSTOMERS
#include "customers/wiring.h"
#endif
#ifdef VELMO_HAVE_ATTENDANCE
#include "management/attendance/attendance_wiring.h"
#endif
#ifdef VELMO_HAVE_EXPENSES
#include "expenses/wiring.h"
#endif
#ifdef VELMO_HAVE_MAINTENANCE
#include "datastore/browser/wiring.h"
#endif
#ifdef VELMO_HAVE_LSETTLE
#include "management/lsettle/lsettle.h"
#include "management/lsettle/settle_print.h"
#endif

namespace velmo {

namespace {

// Shows a single window, held from now on in its screen global.
[[maybe_unused]] void show_single(QPointer<QWidget>& global, QWidget* w) {
  w->setAttribute(Qt::WA_DeleteOnClose);
  global = w;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void wire_screens() {
  [[maybe_unused]] Openers& o = openers();
#ifdef VELMO_HAVE_FRONTDESK
  // The main screen, "메뉴표" and "직원등록".
  install_front_desk();
#endif
#ifdef VELMO_HAVE_CUSTOMERS
  // "고객자료", "ID찾기" and "우편번호", and the main screen's links to them.
  install_customer_windows();
#endif
#ifdef VELMO_HAVE_LSETTLE
  // "결산서": the settlement statement over the shared cursors, held in lstl.
  o.settlement = [] {
    main_app* app = oapp();
    if (!app) return;
    SharedCursors& c = app->cursors();
    show_single(screens().lstl,
                new lsettle(settle::tables_of(c.work1, c.card, c.member1), app->program_dir(), app->cuser()));
  };
#endif
#ifdef VELMO_HAVE_ATTENDANCE
  // "출퇴근" > "출퇴근" and "출퇴근" > "정산", held in lwkr.
  install_attendance_windows();
#endif
#ifdef VELMO_HAVE_EXPENSES
  // "경비지출": the daily expense window and the expense windows it opens.
  install_expense_windows();
#endif
#ifdef VELMO_HAVE_MAINTENANCE
  // "Browse" and "환경설정" under "자료정리".
  install_maintenance_windows();
#endif
}

}  // namespace velmo
