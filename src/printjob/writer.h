// Handing a print job to the print program.
//
// Every screen that prints goes through JobWriter::write, which takes the
// steps in this order:
//   1. waits while the workstation's job table exists (wait_rule.h); when
//      the wait ends with the table still there, or on Esc, nothing is
//      written and nothing started;
//   2. creates the job table with the job's fields (and tags), after
//      removing a leftover index file when the job asks for it, lets the
//      job fill its rows, and closes the table;
//   3. writes the job text file, replacing an earlier one;
//   4. starts "krinp" from the program folder without arguments and without
//      waiting for it.
// Once krinp has been started the job files belong to it. When krinp could
// not be started, crashed, or kept the files because its output failed, they
// stay behind with no program holding the job table; a later job of the
// workstation then does not vanish silently: the writer sees that nobody
// holds the table (at once when the files are older than a short start
// time, else after the wait) and answers print_program_gone, whose message
// the screen shows, every time, until the main program's next start removes
// the files. A failed start is written to the log.
//
// Every failure carries a Korean message for the user (WriteResult::message);
// `detail` keeps the store's own text for the log.
//
// Starting a program is an operating-system touch and comes in through
// ProgramStarter; QtProgramStarter is the real one.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "xbase/schema.h"
#include "xbase/status.h"
#include "printjob/job_files.h"
#include "printjob/job_text.h"
#include "printjob/wait_rule.h"

namespace xbase { class Cursor; }

namespace velmo::printjob {

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  // Starts `program` with no arguments in `folder` and returns at once.
  // False, with a reason in *error, when it could not be started.
  virtual bool start_detached(const QString& program, const QString& folder, QString* error) = 0;
};

// QProcess::startDetached.
class QtProgramStarter : public ProgramStarter {
 public:
  bool start_detached(const QString& program, const QString& folder, QString* error) override;
};

struct JobTable {
  std::vector<xbase::FieldSpec> fields;
  std::vector<xbase::TagSpec> tags;
  // Delete "pd<cuser>.cdx" before creating the table (settlement jobs).
  bool remove_old_index = false;
  // Appends the job's rows. Called once with a cursor on the new, empty
  // table; a status that is not ok stops the job before the text file.
  std::function<xbase::Status(xbase::Cursor&)> fill;
};

enum class WriteOutcome {
  started,         // all written, krinp started
  dropped_escape,  // Esc during the wait: nothing written
  dropped_busy,    // the previous job stayed through the wait: nothing written
  table_failed,    // the job table could not be created or filled
  text_failed,     // the job text file could not be written
  start_failed,    // both files written, krinp not started (files stay)
  print_program_gone,  // an earlier job's files stay with no krinp holding them
};

struct WriteResult {
  WriteOutcome outcome = WriteOutcome::started;
  QString detail;   // why, for the failures, for the log; empty otherwise
  QString message;  // the same in Korean, for the user; empty when nothing is to be said
  bool ok() const { return outcome == WriteOutcome::started; }
};

using LogSink = std::function<void(const QString&)>;

class JobWriter {
 public:
  // `log` receives failures; without one they go to the "velmo.printjob"
  // logging category.
  JobWriter(JobPlace place, WaitUi& ui, ProgramStarter& starter, LogSink log = {});

  WriteResult write(const JobTable& table, const JobText& text);

  const JobPlace& place() const { return place_; }

 private:
  WriteResult fail(WriteOutcome outcome, const QString& detail, const QString& message);

  JobPlace place_;
  WaitUi& ui_;
  ProgramStarter& starter_;
  LogSink log_;
};

}  // namespace velmo::printjob
