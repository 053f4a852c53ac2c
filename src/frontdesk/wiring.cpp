#include "frontdesk/wiring.h"

#include "customers/member2.h"
#include "frontdesk/hall1.h"
#include "servicemenu/menu1.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {
namespace {

DesignerDesk* open_main_screen_desk() {
  return dynamic_cast<DesignerDesk*>(screens().hall1.data());
}

// Shows a window that deletes itself on close, held from now on in its
// screen global (a window the global held before stays open).
void show_held(QPointer<QWidget>& global, QWidget* w) {
  global = w;
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void install_front_desk() {
  Openers& o = openers();
  o.hall1 = []() -> QWidget* {
    main_app* a = oapp();
    if (!a) return nullptr;
    SharedCursors& c = a->cursors();
    if (!c.member1 || !c.member2 || !c.card || !c.work1 || !c.work2 || !c.work3 || !c.menulist)
      return nullptr;
    return new hall1(Hall1Tables{*c.member1, *c.member2, *c.card, *c.work1, *c.work2, *c.work3,
                                 *c.menulist, c.hancode ? &*c.hancode : nullptr},
                     a->seqno(), a->cuser());
  };
  // Each choice of "메뉴표" opens a further editor; the ones already open stay.
  o.course_menu = [] {
    main_app* a = oapp();
    if (!a || !a->cursors().menulist) return;
    show_held(screens().menu1, new menu1(*a->cursors().menulist));
  };
  // Always a window in profile mode: the one the main screen may hold in
  // member2 picks for an order line.
  o.designer_profile = [] {
    main_app* a = oapp();
    if (!a || !a->cursors().member2) return;
    show_held(screens().member2, new member2(QStringLiteral("profile"), *a->cursors().member2,
                                             a->cuser(), &open_main_screen_desk));
  };
}

}  // namespace velmo
