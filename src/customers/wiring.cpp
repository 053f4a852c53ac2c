#include "customers/wiring.h"

#include "customers/member1.h"
#include "customers/member11.h"
#include "customers/posddd.h"
#include "customers/store_failure.h"
#include "frontdesk/hall1.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {

namespace {

// The customer load of the open main screen, if there is one.
void hand_to_main_screen(const QString& shop, const QString& number) {
  if (auto* h = qobject_cast<hall1*>(screens().hall1.data())) h->load_customer(shop, number);
}

// The window a global holds, unless it has closed already (a closed window
// stays in its global until the event loop deletes it).
QWidget* open_window(const QPointer<QWidget>& global) {
  QWidget* w = global.data();
  return w && w->isVisible() ? w : nullptr;
}

void show_now(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

member1* open_record() { return qobject_cast<member1*>(open_window(screens().member1)); }

void open_postal_lookup(member1*) {
  main_app* a = oapp();
  if (!a) return;
  if (QWidget* held = open_window(screens().posddd)) {
    show_now(held);
    return;
  }
  SharedCursors& c = a->cursors();
  if (!c.posddds || !c.adposddd) return;
  auto* w = new posddd(*c.posddds, *c.adposddd, a->cuser(), &open_record);
  screens().posddd = w;
  show_now(w);
}

void open_customer_record() {
  main_app* a = oapp();
  if (!a) return;
  SharedCursors& c = a->cursors();
  if (!c.member1 || !c.tel) return;
  // One record window: an open one closes first (handing its customer to
  // the main screen); the new one opens on the row that was current.
  if (open_window(screens().member1)) {
    const uint32_t current = c.member1->recno();
    release(screens().member1);
    if (open_window(screens().member1)) return;  // it stayed open
    if (current != 0) c.member1->go(current);
  }
  auto* w = new member1(*c.member1, *c.tel, a->cuser(),
                        member1::Links{&hand_to_main_screen, &open_postal_lookup});
  screens().member1 = w;
  show_now(w);
}

void open_customer_search() {
  main_app* a = oapp();
  if (!a) return;
  if (QWidget* held = open_window(screens().member11)) {
    show_now(held);
    return;
  }
  SharedCursors& c = a->cursors();
  if (!c.member1 || !c.tel) return;
  auto* w = new member11(*c.member1, *c.tel, &hand_to_main_screen);
  screens().member11 = w;
  show_now(w);
}

}  // namespace

void install_customer_windows() {
  set_store_failure_handler([](const xbase::Status& st, const char* method) {
    if (main_app* app = oapp()) app->Error(st, errors::Doing::write, method, 0);
  });
  Openers& o = openers();
  o.customer_record = &open_customer_record;
  o.customer_search = &open_customer_search;
  o.postal_lookup = [] { open_postal_lookup(nullptr); };
}

}  // namespace velmo
