#include "shell/menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "shell/app.h"
#include "shell/foundation.h"
#include "shell/screens.h"

namespace velmo {

namespace {

// An entry that runs `opener` (looked up when chosen), disabled while the
// screen's subsystem has not set it.
QAction* screen_entry(QMenu* pad, const QString& text, std::function<void()> Openers::*opener,
                      std::function<void(const std::function<void()>&)> run) {
  QAction* a = pad->addAction(text);
  a->setEnabled(bool(openers().*opener));
  QObject::connect(a, &QAction::triggered, a, [opener, run] {
    const std::function<void()> f = openers().*opener;
    if (f) run(f);
  });
  return a;
}

// Shows the window a screen global holds.
void show_held(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void install_main_menu(QMainWindow& window, main_app& app) {
  auto* bar = new QMenuBar;
  bar->setObjectName("main_menu");
  main_app* a = &app;
  auto direct = [](const std::function<void()>& f) { f(); };
  // Commands that first close every window stop when one refuses.
  auto after_cleanup = [a](const std::function<void()>& f) {
    if (a->cleanup()) f();
  };

  QAction* hall = bar->addAction(QStringLiteral("주화면"));
  QObject::connect(hall, &QAction::triggered, hall, [a] { a->open_main_screen(); });

  QMenu* customers = bar->addMenu(QStringLiteral("고객자료"));
  // A customer window opened from the menu replaces the one held before. The
  // record window's opener does that itself (it reopens on the row that was
  // current); the search window is closed here first.
  screen_entry(customers, QStringLiteral("고객자료"), &Openers::customer_record, direct);
  screen_entry(customers, QStringLiteral("ID찾기"), &Openers::customer_search,
               [](const std::function<void()>& f) {
                 release(screens().member11);
                 if (!holds(screens().member11)) f();
               });

  QMenu* base = bar->addMenu(QStringLiteral("기초자료"));
  screen_entry(base, QStringLiteral("메뉴표"), &Openers::course_menu, direct);
  screen_entry(base, QStringLiteral("직원등록"), &Openers::designer_profile, direct);
  screen_entry(base, QStringLiteral("우편번호"), &Openers::postal_lookup, direct);

  QMenu* manage = bar->addMenu(QStringLiteral("운영관리"));
  screen_entry(manage, QStringLiteral("경비지출"), &Openers::daily_expense,
               [](const std::function<void()>& f) {
                 if (QWidget* held = screens().oexp1.data())
                   show_held(held);
                 else
                   f();
               });
  screen_entry(manage, QStringLiteral("결산서"), &Openers::settlement, after_cleanup);
  QMenu* clock = manage->addMenu(QStringLiteral("출퇴근"));
  screen_entry(clock, QStringLiteral("출퇴근"), &Openers::attendance,
               [a](const std::function<void()>& f) {
                 if (!a->cleanup()) return;
                 if (!holds(screens().lwkr)) f();
               });
  screen_entry(clock, QStringLiteral("정산"), &Openers::worktime_settlement, after_cleanup);

  QMenu* data = bar->addMenu(QStringLiteral("자료정리"));
  screen_entry(data, QStringLiteral("Browse"), &Openers::table_browser, after_cleanup);
  QAction* check = data->addAction(QStringLiteral("색인작성"));
  QObject::connect(check, &QAction::triggered, check, [a] {
    if (a->cleanup()) a->run_check(0);
  });
  QAction* backup = data->addAction(QStringLiteral("자료백업"));
  QObject::connect(backup, &QAction::triggered, backup, [a] { a->backup_command(); });
  screen_entry(data, QStringLiteral("환경설정"), &Openers::settings_form, after_cleanup);
  screen_entry(data, QStringLiteral("보너스 점검"), &Openers::bonus_check, direct);

  // The terminal entries work through the open main screen only: its
  // card_init() ("초기화") and cardread() ("다시읽기"), reached by name since
  // the shell does not know the window class, unless an opener stands in.
  QMenu* card = bar->addMenu(QStringLiteral("보너스카드기"));
  struct TerminalEntry {
    QString text;
    const char* method;
    std::function<void()> Openers::*opener;
  };
  const TerminalEntry terminal[] = {{QStringLiteral("초기화"), "card_init", &Openers::card_init},
                                    {QStringLiteral("다시읽기"), "cardread", &Openers::card_reread}};
  for (const TerminalEntry& t : terminal) {
    QAction* entry = card->addAction(t.text);
    QObject::connect(entry, &QAction::triggered, entry, [method = t.method, opener = t.opener] {
      QWidget* main_screen = screens().hall1.data();
      if (!main_screen) return;
      if (const std::function<void()>& f = openers().*opener) f();
      else QMetaObject::invokeMethod(main_screen, method);
    });
  }

  QMenu* end = bar->addMenu(QStringLiteral("종료"));
  QAction* home = end->addAction(QStringLiteral("Brenholt"));
  QObject::connect(home, &QAction::triggered, home, [a] {
    if (a->open_url) a->open_url(shell::maker_home());
  });
  QAction* upgrade = end->addAction(QStringLiteral("업그레이드"));
  QObject::connect(upgrade, &QAction::triggered, upgrade, [a] { a->upgrade(); });
  QAction* exit = end->addAction(QStringLiteral("종료"));
  QObject::connect(exit, &QAction::triggered, exit, [a] { a->exit_command(); });

  window.setMenuBar(bar);
}

void install_minimal_menu(QMainWindow& window, main_app& app) {
  auto* bar = new QMenuBar;
  bar->setObjectName("minimal_menu");
  main_app* a = &app;
  QAction* help = bar->addAction(QStringLiteral("&Help"));
  QObject::connect(help, &QAction::triggered, help, [a] { a->show_help(0); });
  QAction* exit = bar->addAction(QStringLiteral("&Exit"));
  QObject::connect(exit, &QAction::triggered, exit, [a] { a->end_loop(); });
  window.setMenuBar(bar);
}

}  // namespace velmo
