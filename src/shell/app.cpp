#include "shell/app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include "common/build_info.h"
#include "common/program_folder.h"
#include "common/workstation.h"
#include "datastore/check/backup.h"
#include "datastore/check/reindex.h"
#include "datastore/check/settlement_journal.h"
#include "datastore/upgrade/added_tags.h"
#include "settings/config_rows.h"
#include "shell/config_rows_table.h"
#include "shell/error_report.h"
#include "shell/foundation.h"
#include "shell/help.h"
#include "shell/menus.h"
#include "shell/screens.h"
#include "shell/splash.h"

namespace velmo {

namespace {

main_app* g_app = nullptr;

// A top-level widget that is one of the system's windows (not a pop-up menu,
// tool tip or the like). Hidden windows count when they say so (the splash
// lives on hidden until the program closes every window).
bool is_form(QWidget* w, QWidget* main_window) {
  if (!w || w == main_window || !w->isWindow()) return false;
  if (qobject_cast<QMenu*>(w)) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::Desktop:
    case Qt::Drawer:
    case Qt::SubWindow:
      return false;
    default:
      break;
  }
  return w->isVisible() || w->property("velmo_form").toBool();
}

// The main screen until the front desk provides its own: the background
// picture in the main window's client area.
QWidget* stand_in_main_screen(const QString& program_dir) {
  auto* w = new QLabel;
  w->setObjectName("hall1");
  w->setAlignment(Qt::AlignCenter);
  QPixmap picture(QDir(program_dir).filePath("image/velmo.jpg"));
  if (picture.isNull()) picture.load(QDir(program_dir).filePath("install/velmo.jpg"));
  if (!picture.isNull())
    w->setPixmap(picture);
  else
    w->setText(QStringLiteral("주화면"));
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared cursors

void SharedCursors::close_all() {
  std::vector<std::shared_ptr<xbase::Table>> tables;
  for (auto* c : {&config, &hancode, &member1, &member2, &tel, &menulist, &card, &work1, &work2,
                  &work3, &posddds, &adposddd}) {
    if (*c) tables.push_back(c->value().table_ptr());
    c->reset();
  }
  for (auto& t : tables) t->close();
}

bool SharedCursors::all_open() const {
  for (auto* c : {&config, &hancode, &member1, &member2, &tel, &menulist, &card, &work1, &work2,
                  &work3, &posddds, &adposddd})
    if (!*c) return false;
  return true;
}

// ---------------------------------------------------------------------------
// The application object

main_app::main_app(QMainWindow* window, QString program_dir, QString cuser)
    : window_(window), program_dir_(std::move(program_dir)), cuser_(std::move(cuser)) {
  g_app = this;
  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

main_app::~main_app() {
  close_tables();
  if (window_) window_->removeEventFilter(this);
  if (g_app == this) g_app = nullptr;
}

main_app* oapp() { return g_app; }

QString main_app::path(const QString& relative) const { return QDir(program_dir_).filePath(relative); }

bool main_app::Init() {
  // Rows marked deleted stay invisible to every cursor, filter and seek;
  // only the database check shows them while it runs.
  xbase::set_deleted_visible(false);
  // The run ends through the menu or onshutdown, never because the last
  // window went away (the check window closes before the main screen opens).
  qApp->setQuitOnLastWindowClosed(false);
  if (window_) {
    window_->installEventFilter(this);
    shutdown_bound_ = true;
  }
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { onshutdown(); });
  return true;
}

bool main_app::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && shutdown_bound_) {
    event->ignore();
    onshutdown();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void main_app::onshutdown() { end_loop(); }

void main_app::do_() {
  seqno_ = shell::read_shop_id();
  dispatch(program_dir_, *this, restore_wait_seconds);
  if (!loop_ended_) loop_.exec();

  // Exit sequence.
  const bool all_closed = cleanup();
  if (all_closed && errorn == 0)
    cleanup2();
  else {
    shutdown_bound_ = false;
    remove_menu();
  }
}

void main_app::end_loop() {
  loop_ended_ = true;
  loop_.exit(0);
  remove_menu();
}

// ---------------------------------------------------------------------------
// Tables

bool main_app::dbopen() {
  bool ok = true;
  auto open = [&](std::optional<xbase::Cursor>& slot, const char* file, const char* order, int line) {
    slot.reset();
    auto table = xbase::open_table(store_path(path(QString::fromLatin1(file))));
    if (!table.ok()) {
      Error(table.status(), errors::Doing::open, "dbopen", line);
      ok = false;
      return;
    }
    xbase::Cursor c(table.value());
    if (order) {
      xbase::Status s = c.set_order(order);
      if (!s.ok()) {
        Error(s, errors::Doing::order, "dbopen", line);
        ok = false;
      }
    }
    c.first();
    slot.emplace(std::move(c));
  };
  SharedCursors& s = cursors_;
  settings::install_config_rows(nullptr);
  config_rows_.reset();
  open(s.config, "config.dbf", "config", __LINE__);
  open(s.hancode, "basedata/hancode.dbf", "hancode", __LINE__);
  open(s.member1, "basedata/member1.dbf", nullptr, __LINE__);
  open(s.member2, "basedata/member2.dbf", nullptr, __LINE__);
  open(s.tel, "basedata/tel.dbf", nullptr, __LINE__);
  open(s.menulist, "basedata/menulist.dbf", nullptr, __LINE__);
  open(s.card, "workdata/card.dbf", "workno", __LINE__);
  open(s.work1, "workdata/work.dbf", nullptr, __LINE__);
  open(s.work2, "workdata/work.dbf", nullptr, __LINE__);
  open(s.work3, "workdata/work.dbf", nullptr, __LINE__);
  open(s.posddds, "basedata/posddds.dbf", "pds", __LINE__);
  open(s.adposddd, "basedata/adposddd.dbf", "adpd", __LINE__);
  // Window positions and the postal memory live in `config` while it is open.
  if (s.config) {
    config_rows_ = std::make_unique<TableConfigRows>(*s.config);
    settings::install_config_rows(config_rows_.get());
  }
  return ok;
}

void main_app::close_tables() {
  settings::install_config_rows(nullptr);
  config_rows_.reset();
  cursors_.close_all();
}

void main_app::close_config() {
  settings::install_config_rows(nullptr);
  config_rows_.reset();
  if (cursors_.config) {
    auto t = cursors_.config->table_ptr();
    cursors_.config.reset();
    t->close();
  }
}

// ---------------------------------------------------------------------------
// Windows

bool main_app::cleanup() {
  QList<QPointer<QWidget>> list;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (is_form(w, window_)) list.append(w);
  if (window_) {
    QWidget* central = window_->centralWidget();
    if (central && central->property("velmo_form").toBool()) list.append(central);
  }
  for (QPointer<QWidget>& p : list) {
    if (!p) continue;  // went away with an earlier one
    if (!p->close()) return false;
    if (p) delete p.data();
  }
  return true;
}

void main_app::cleanup2() {
  in_cleanup2_ = true;
  close_tables();
  bool last_on_folder = false;
  {
    auto table = xbase::open_table(store_path(path("config.dbf")), {xbase::Share::exclusive, false});
    if (table.ok()) {
      last_on_folder = true;
      table.value()->close();
    }
  }
  if (last_on_folder &&
      shell::ask_ok_cancel(shell::maker_web(), QStringLiteral("자료를 백업저장 할까요?"),
                           shell::Icon::information, false))
    report_backup(dbcheck::backup_copy(store_path(program_dir_)));
  shutdown_bound_ = false;
  remove_menu();
  in_cleanup2_ = false;
}

void main_app::Error(int number, const QString& method, int line, const QString& message) {
  if (in_cleanup2_ || method == QLatin1String("cleanup2") || number == errors::automation) return;
  ++errorn;
  show_error_report(method + QLatin1Char(',') + QString::number(line), number, message);
  // The error then goes on to the outer handling, which lets the run go on:
  // the report window's "프로그램 종료" leaves in the orderly way.
}

void main_app::Error(const xbase::Status& status, errors::Doing doing, const char* method, int line) {
  const int number = errors::error_number(status, doing);
  Error(number, QString::fromLatin1(method), line,
        QString::fromStdString(errors::error_message(number, status.message())));
}

// ---------------------------------------------------------------------------
// Menus and commands

void main_app::install_main_menu() {
  if (window_) velmo::install_main_menu(*window_, *this);
}

void main_app::install_minimal_menu() {
  if (window_) velmo::install_minimal_menu(*window_, *this);
}

void main_app::remove_menu() {
  if (window_) window_->setMenuWidget(nullptr);
}

void main_app::open_main_screen() {
  if (!window_) return;
  if (QWidget* w = screens().hall1.data()) {
    w->show();
    w->raise();
    window_->activateWindow();
    w->setFocus(Qt::ActiveWindowFocusReason);
    return;
  }
  QWidget* w = openers().hall1 ? openers().hall1() : stand_in_main_screen(program_dir_);
  if (!w) return;
  w->setProperty("velmo_form", true);
  w->setAttribute(Qt::WA_DeleteOnClose);
  screens().hall1 = w;
  // Maximised and without a title bar of its own: it fills the main window.
  window_->setCentralWidget(w);
  w->show();
  // The desk types at once: the main window is the active one and the main
  // screen has the keyboard (it hands it on to its number box).
  window_->raise();
  window_->activateWindow();
  w->setFocus(Qt::ActiveWindowFocusReason);
}

void main_app::run_check(int mode) {
  ReindexHooks hooks;
  hooks.install_minimal_menu = [this] { install_minimal_menu(); };
  hooks.close_tables = [this] { close_tables(); };
  hooks.reopen = [this] {
    if (loop_ended_) return;  // the run is ending: nothing comes back
    install_main_menu();
    if (dbopen()) open_main_screen();
  };
  hooks.report = [](const QString& place, int number, const QString& message) {
    show_error_report(place, number, message);
  };
  hooks.help = [this](int topic) { show_help(topic); };
  hooks.summary = [](const QString& text) { shell::tell_stop(QStringLiteral("색인작성"), text); };
  open_reindex(mode, program_dir_, cuser_, hooks, window_);
}

void main_app::normal_start() {
  install_main_menu();
  upgrade::add_missing_tags(store_path(program_dir_), window_);
  dbopen();
  open_splash();
}

void main_app::open_splash() {
  const QString support = support_line();
  if (!support.isEmpty() && window_) window_->setWindowTitle(support);
  open_splash_stand_in([this] {
    if (errorn == 0)
      open_main_screen();
    else
      run_check(1);
  });
}

void main_app::wait_second() { QThread::sleep(1); }

void main_app::restore_not_confirmed() {
  Error(errors::file_not_found, QStringLiteral("do"), __LINE__,
        QStringLiteral("복원한 config.dbf를 확인할 수 없습니다. [tbackup/config.dbf]"));
}

void main_app::backup_command() {
  if (!cleanup()) return;
  install_minimal_menu();
  close_tables();
  report_backup(dbcheck::backup_copy(store_path(program_dir_)));
  install_main_menu();
  if (dbopen()) open_main_screen();
}

// Every file that could not be backed up, in Korean; the old copy of each
// stays in backup\ (the copy never replaces it unless it is whole).
void main_app::report_backup(const dbcheck::BackupResult& result) {
  if (result.ok()) return;
  shell::tell_stop(shell::maker_web(),
                   QStringLiteral("다음 자료는 백업하지 못했습니다. 이전 백업본은 그대로 남아 있습니다.\n\n") +
                       QString::fromStdString(result.korean_report()));
}

void main_app::upgrade() {
  if (open_url) open_url(shell::update_list_url());
  errorn = 10;
  end_loop();
}

void main_app::exit_command() {
  if (shell::ask_ok_cancel(QStringLiteral("Orvane"), QStringLiteral("프로그램을 종료합니다."),
                           shell::Icon::question, true))
    end_loop();
}

void main_app::show_help(int topic) { velmo::show_help(program_dir_, topic, window_); }

// ---------------------------------------------------------------------------
// Entry sequence

int run_velmo(const EntryOptions& options) {
  // 1. The main window, cleared, with its caption, maximised.
  auto* window = new QMainWindow;
  window->setObjectName("velmo_main_window");
  window->setWindowTitle(main_caption());
  // Where no window manager maximises, the window still fills the screen.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  // 2. and 3.: files are overwritten without asking and tables open shared
  // by default in this store; the INI operations need no binding.

  // 5. Workstation ID and program folder, made current.
  const QString cuser = options.cuser.isEmpty() ? workstation_id() : setpath(options.cuser);
  if (options.program_dir.isEmpty())
    enter_program_folder();
  else
    set_program_folder(options.program_dir);
  const QString dir = program_folder();

  // 6. Stale print-job files of this workstation; those of others stay.
  QFile::remove(QDir(dir).filePath(QStringLiteral("pd") + cuser + QStringLiteral(".dbf")));
  QFile::remove(QDir(dir).filePath(QStringLiteral("pd") + cuser + QStringLiteral(".txt")));

  // 7. The application object and its `do`.
  {
    main_app app(window, dir, cuser);
    if (app.Init()) {
      if (options.before_do) options.before_do(app);
      app.do_();
    }
  }
  // 8. Release everything.
  delete window;
  return 0;
}

}  // namespace velmo
