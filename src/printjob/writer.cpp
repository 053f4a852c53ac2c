#include "writer.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>

#include "xbase/table.h"

namespace velmo::printjob {
namespace {
Q_LOGGING_CATEGORY(lcPrintJob, "velmo.printjob")

QString to_qstring(const xbase::Status& s) { return QString::fromStdString(s.to_string()); }
}  // namespace

bool QtProgramStarter::start_detached(const QString& program, const QString& folder, QString* error) {
  QProcess process;
  process.setProgram(program);
  process.setArguments({});
  process.setWorkingDirectory(folder);
  qint64 pid = 0;
  if (process.startDetached(&pid)) return true;
  if (error) *error = process.errorString();
  return false;
}

JobWriter::JobWriter(JobPlace place, WaitUi& ui, ProgramStarter& starter, LogSink log)
    : place_(std::move(place)), ui_(ui), starter_(starter), log_(std::move(log)) {
  if (!log_) log_ = [](const QString& line) { qCWarning(lcPrintJob).noquote() << line; };
}

WriteResult JobWriter::fail(WriteOutcome outcome, const QString& detail) {
  log_(detail);
  // A job that never reached the print program must not stay behind as a
  // busy mark: it would hold up every later job of the workstation.
  if (outcome == WriteOutcome::table_failed || outcome == WriteOutcome::text_failed)
    remove_job_files(place_);
  return {outcome, detail};
}

WriteResult JobWriter::write(const JobTable& table, const JobText& text) {
  // 1. The previous job of this workstation must be done.
  switch (wait_for_free_table(place_.table_path(), ui_)) {
    case WaitResult::free: break;
    case WaitResult::escaped: return {WriteOutcome::dropped_escape, {}};
    case WaitResult::timed_out: return {WriteOutcome::dropped_busy, {}};
  }

  // 2. The job table, filled and closed.
  if (table.remove_old_index && QFile::exists(place_.index_path()) && !QFile::remove(place_.index_path()))
    return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot remove %1").arg(place_.index_path()));
  {
    const std::string path = place_.table_path().toStdString();
    if (xbase::Status s = xbase::create_table(path, table.fields, table.tags); !s.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot create %1: %2").arg(place_.table_path(), to_qstring(s)));
    auto opened = xbase::open_table(path);
    if (!opened.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot open %1: %2").arg(place_.table_path(), to_qstring(opened.status())));
    std::shared_ptr<xbase::Table> t = opened.value();
    xbase::Status filled;
    {
      xbase::Cursor cursor(t);
      if (table.fill) filled = table.fill(cursor);
    }
    const xbase::Status closed = t->close();
    if (!filled.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: filling %1: %2").arg(place_.table_path(), to_qstring(filled)));
    if (!closed.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: closing %1: %2").arg(place_.table_path(), to_qstring(closed)));
  }

  // 3. The job text file.
  if (!write_job_text(place_.text_path(), text))
    return fail(WriteOutcome::text_failed, QStringLiteral("print job: cannot write %1").arg(place_.text_path()));

  // 4. The print program, not waited for.
  const QString program = krinp_program_path(place_.folder);
  QString why;
  if (!starter_.start_detached(program, place_.folder, &why))
    return fail(WriteOutcome::start_failed, QStringLiteral("print job: cannot start %1: %2").arg(program, why));
  return {};
}

}  // namespace velmo::printjob
