#include "wiring.h"

#include <QWidget>

#include "shell/app.h"
#include "shell/screens.h"

#ifdef VELMO_HAVE_FRONTDESK
#include "customers/member2.h"
#include "frontdesk/hall1.h"
#include "servicemenu/menu1.h"
#endif
#ifdef VELMO_HAVE_CUSTOMERS
#include "customers/wiring.h"
#endif
#ifdef VELMO_HAVE_LSETTLE
#include "management/lsettle/lsettle.h"
#include "management/lsettle/settle_print.h"
#endif

namespace velmo {

namespace {

// Shows a single window, held from now on in its screen global.
void show_single(QPointer<QWidget>& global, QWidget* w) {
  w->setAttribute(Qt::WA_DeleteOnClose);
  global = w;
  w->show();
  w->raise();
  w->activateWindow();
}

bool show_held(QPointer<QWidget>& global) {
  if (QWidget* w = global.data()) {
    w->show();
    w->raise();
    w->activateWindow();
    return true;
  }
  return false;
}

}  // namespace

void wire_screens() {
  [[maybe_unused]] Openers& o = openers();
#ifdef VELMO_HAVE_FRONTDESK
  o.hall1 = []() -> QWidget* {
    main_app* app = oapp();
    if (!app) return nullptr;
    SharedCursors& c = app->cursors();
    if (!c.member1 || !c.member2 || !c.card || !c.work1 || !c.work2 || !c.work3 || !c.menulist) return nullptr;
    return new hall1(Hall1Tables{*c.member1, *c.member2, *c.card, *c.work1, *c.work2, *c.work3, *c.menulist},
                     app->seqno(), app->cuser());
  };
  o.course_menu = [] {
    main_app* app = oapp();
    if (!app || show_held(screens().menu1) || !app->cursors().menulist) return;
    show_single(screens().menu1, new menu1(*app->cursors().menulist));
  };
  o.designer_profile = [] {
    main_app* app = oapp();
    if (!app || show_held(screens().member2) || !app->cursors().member2) return;
    auto desk = []() -> DesignerDesk* { return qobject_cast<hall1*>(screens().hall1.data()); };
    show_single(screens().member2,
                new member2(QStringLiteral("profile"), *app->cursors().member2, app->cuser(), desk));
  };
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
}

}  // namespace velmo
