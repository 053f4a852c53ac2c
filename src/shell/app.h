// The application object `main` of Velmo and the entry sequence of the run.
//
// main_app is the plain object (no window of its own) that lives from the
// start of the run to its end. It decides at start whether the database
// check must run first (see dispatch.h), opens the shared cursors every
// screen works on (`dbopen`), runs the one event loop in which all windows
// live (`do`), and on the way out closes every window, asking each
// (`cleanup`), and, when no error was reported in the run, offers the backup
// copy to the last workstation on the folder (`cleanup2`). Its error handler
// (`Error`) counts errors and shows the error report.
//
// The method names are the system's own: `do` is a C++ keyword, so it is
// spelled do_ here.
//
// Shared cursors: opened once by dbopen, each its own position, order and
// filter over its table. Screens set orders, filters and current rows on them
// and leave them so; other screens read those current rows. They are closed
// and reopened, always through dbopen, by the database check, the backup
// command and the table browser. A cursor whose table failed to open is
// empty (std::nullopt).
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include <memory>

#include "xbase/table.h"
#include "shell/dispatch.h"
#include "shell/errors.h"

#include <QMainWindow>

namespace velmo::settings {
class ConfigRows;
}

namespace velmo {
namespace dbcheck {
struct BackupResult;
}

struct SharedCursors {
  std::optional<xbase::Cursor> config;    // config, tag config
  std::optional<xbase::Cursor> hancode;   // basedata/hancode, tag hancode
  std::optional<xbase::Cursor> member1;   // basedata/member1, table order
  std::optional<xbase::Cursor> member2;   // basedata/member2, table order
  std::optional<xbase::Cursor> tel;       // basedata/tel, table order
  std::optional<xbase::Cursor> menulist;  // basedata/menulist, table order
  std::optional<xbase::Cursor> card;      // workdata/card, tag workno
  std::optional<xbase::Cursor> work1;     // workdata/work, three cursors, table order
  std::optional<xbase::Cursor> work2;
  std::optional<xbase::Cursor> work3;
  std::optional<xbase::Cursor> posddds;   // basedata/posddds, tag pds
  std::optional<xbase::Cursor> adposddd;  // basedata/adposddd, tag adpd

  // Closes every cursor and with them the tables' files.
  void close_all();
  // True when every cursor is open.
  bool all_open() const;
};

class main_app : public QObject, public StartActions {
  Q_OBJECT

 public:
  // `window` is the main window (not owned); `program_dir` the program
  // folder, already current; `cuser` the workstation ID.
  main_app(QMainWindow* window, QString program_dir, QString cuser);
  ~main_app() override;

  // Puts the settings in force for the run; makes closing the main window
  // run onshutdown. False when the object cannot work.
  bool Init();
  // `do`: reads the shop ID, runs the start-up dispatch, the event loop and
  // the exit sequence; returns when the run is over.
  void do_();
  // Opens the shared cursors in their order, each with its order. Every
  // failure is reported through Error; returns true when none was.
  bool dbopen();
  // Closes every open window, asking each; false when one refused.
  bool cleanup();
  // Exit steps: close the tables, offer the backup to the last workstation,
  // remove the menu bar. Errors inside it are ignored.
  void cleanup2();
  // Error handler: ignored inside cleanup2 and for 1429; otherwise counted
  // and shown in the error report; then the run goes on.
  void Error(int number, const QString& method, int line, const QString& message);
  // The same for a failed store call.
  void Error(const xbase::Status& status, errors::Doing doing, const char* method, int line);
  // Does nothing.
  void Destroy() {}

  const QString& cuser() const { return cuser_; }
  const QString& seqno() const { return seqno_; }
  const QString& program_dir() const { return program_dir_; }
  // Absolute path of a file of the program folder ("basedata/member1.dbf").
  QString path(const QString& relative) const;
  int errorn = 0;
  SharedCursors& cursors() { return cursors_; }
  QMainWindow* window() const { return window_; }

  // Menu bars of the main window (see menus.h).
  void install_main_menu();
  void install_minimal_menu();
  void remove_menu();

  // Shows the main screen in the main window, creating it when the screen
  // global hall1 holds none.
  void open_main_screen();
  // Database check in `mode` (0 from the menu, 1 and 2 at start). In modes 1
  // and 2 it has run and its window is closed when this returns.
  void run_check(int mode) override;
  // Menu commands.
  void backup_command();
  void report_backup(const dbcheck::BackupResult& result);
  void upgrade();
  void exit_command();
  void show_help(int topic);

  // Ends the event loop and removes the program's menu bar.
  void end_loop();
  // Run when the main window is closed or the system shuts down: ends the
  // loop so that the exit sequence runs.
  void onshutdown();
  // Closes every table of the run (the shared cursors included).
  void close_tables();

  // Opens an address in the user's web browser; nothing is read back.
  // Tests replace it.
  std::function<void(const QUrl&)> open_url;
  // How long the restore waits for tbackup/config.dbf to arrive; tests shorten it.
  int restore_wait_seconds = 30;
  // Whether the event loop was ended (also before it ran).
  bool loop_ended() const { return loop_ended_; }

  // StartActions
  void close_config() override;
  void normal_start() override;
  void wait_second() override;
  void restore_not_confirmed() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void open_splash();

  QPointer<QMainWindow> window_;
  QString program_dir_;
  QString cuser_;
  QString seqno_ = QStringLiteral("000000");
  SharedCursors cursors_;
  std::unique_ptr<settings::ConfigRows> config_rows_;  // over cursors_.config while it is open
  QEventLoop loop_;
  bool loop_ended_ = false;
  bool in_cleanup2_ = false;
  bool shutdown_bound_ = false;
};

// The application object of the run; nullptr before and after it.
main_app* oapp();

struct EntryOptions {
  QString program_dir;  // empty: the folder of the running program
  QString cuser;        // empty: the workstation ID of the logged-on user
  // Called once the application object exists, before `do` (tests hook in here).
  std::function<void(main_app&)> before_do;
};

// The entry sequence of Velmo: the main window with its caption, the program
// folder made current, this workstation's stale print-job files deleted, the
// application object created and its `do` run; everything released at the end.
// Needs a QApplication. Returns the process exit code.
int run_velmo(const EntryOptions& options = {});

}  // namespace velmo
