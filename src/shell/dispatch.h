// The start-up dispatch: which of the three starts this run makes.
//
// Marker files placed in the program folder by installing or restoring tools
// decide it, in this order:
//   1. "configb.dbf" (restore): when "tbackup/config.dbf" exists it is copied
//      over "config.dbf" (the `config` cursor closed first) and the copy is
//      awaited until it carries the source's modification time; then the
//      database check runs in mode 1 and "configb.dbf" is deleted;
//   2. no "config.dbf", or "configa.dbf" (first start, check): the database
//      check runs in mode 2 and "configa.dbf" is deleted;
//   3. otherwise the normal start: main menu bar, shared cursors, splash.
// Only the marker of the case that ran is deleted, so a folder holding both
// markers runs the restore now and the check at the next start.
//
// What each start does is the business of StartActions (the application
// object, or a recorder in tests); the file work is done here, for real.
#pragma once

#include <QString>

namespace velmo {

enum class StartCase { restore, check, normal };

class StartActions {
 public:
  virtual ~StartActions() = default;
  virtual void close_config() = 0;          // close the `config` cursor when it is open
  virtual void run_check(int mode) = 0;     // database check; its window is closed on return
  virtual void normal_start() = 0;          // main menu bar, dbopen, splash
  virtual void wait_second() = 0;           // one second of the wait for the restored table
  // The restored config.dbf did not carry the source's time within the bound.
  virtual void restore_not_confirmed() {}
};

// Which case the markers of `program_dir` ask for, without doing anything.
StartCase start_case(const QString& program_dir);

// Runs the first case that holds and returns it. `max_wait_seconds` bounds
// the wait for the restored settings table.
StartCase dispatch(const QString& program_dir, StartActions& actions, int max_wait_seconds = 30);

// Copies `from` over `to` and gives the copy the source's modification time,
// as a file copy on the data's home platform does. False when it failed.
bool copy_keeping_time(const QString& from, const QString& to);

}  // namespace velmo
