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

void keep(const QString& global, QWidget* w) {
  Screens& s = screens();
  if (global == QLatin1String("menu1")) s.menu1 = w;
  else if (global == QLatin1String("menu2")) s.menu2 = w;
  else if (global == QLatin1String("menu3")) s.menu3 = w;
  else if (global == QLatin1String("member2")) s.member2 = w;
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
    auto* w = new hall1(Hall1Tables{*c.member1, *c.member2, *c.card, *c.work1, *c.work2, *c.work3,
                                    *c.menulist},
                        a->seqno(), a->cuser());
    w->openers.error = [](const xb::Status& st, const char* method) {
      if (main_app* app = oapp()) app->Error(st, errors::Doing::write, method, 0);
    };
    QObject::connect(w, &hall1::window_opened, [](const QString& g, QWidget* m) { keep(g, m); });
    return w;
  };
  o.course_menu = [] {
    main_app* a = oapp();
    if (!a || !a->cursors().menulist) return;
    auto* w = new menu1(*a->cursors().menulist);
    keep(QStringLiteral("menu1"), w);
    w->show();
  };
  o.designer_profile = [] {
    main_app* a = oapp();
    if (!a || !a->cursors().member2) return;
    auto* w = new member2(QStringLiteral("profile"), *a->cursors().member2, a->cuser(),
                          &open_main_screen_desk);
    keep(QStringLiteral("member2"), w);
    w->show();
  };
}

}  // namespace velmo
