// The database check window `reindex`.
//
// Modes: 0 (from the menu) waits for "진행" or "취소"; 1 and 2 (at start)
// run at once and close by themselves. Opening installs the minimal menu bar
// and closes every table before the check touches a file; closing, whatever
// the way, hides rows marked deleted again and runs the reopening steps
// (main menu bar, shared cursors and, when they opened without error, the
// main screen), which the caller supplies. The window is centred, stays on
// top and has no close box. F1 shows help topic 2630.
//
// Errors of the check other than 2091 are shown in the error report through
// the caller's `report`; they do not count as errors of the run.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmo {

namespace dbcheck {
class Check;
}

struct ReindexHooks {
  std::function<void()> install_minimal_menu;
  std::function<void()> close_tables;
  std::function<void()> reopen;  // main menu bar, dbopen, main screen
  std::function<void(const QString& place, int number, const QString& message)> report;
  std::function<void(int topic)> help;
  // The run's summary (Korean), when it repaired something, left something
  // unrepaired or met errors; a clean run only goes to dbcheck.log.
  std::function<void(const QString& summary)> summary;
};

class reindex : public QDialog {
  Q_OBJECT

 public:
  reindex(int mode, const QString& program_dir, const QString& cuser, ReindexHooks hooks,
          QWidget* parent = nullptr);
  ~reindex() override;

  int mode() const { return mode_; }
  // "진행": runs the check, then closes the window.
  void run();
  int progress() const;

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void reopen_once();

  int mode_ = 0;
  ReindexHooks hooks_;
  std::unique_ptr<dbcheck::Check> check_;
  QLabel* heading_ = nullptr;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* go_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool running_ = false;
  bool reopened_ = false;
};

// Opens the check in `mode` (anything but 1 and 2 counts as 0). In modes 1
// and 2 the check has run and the window is closed when this returns
// (nullptr); in mode 0 the open window is returned.
reindex* open_reindex(int mode, const QString& program_dir, const QString& cuser, ReindexHooks hooks,
                      QWidget* parent = nullptr);

}  // namespace velmo
