#include "writer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include "xbase/table.h"

namespace velmo::printjob {
namespace {
Q_LOGGING_CATEGORY(lcPrintJob, "velmo.printjob")

QString to_qstring(const xbase::Status& s) { return QString::fromStdString(s.to_string()); }

// What went wrong, as a salon's staff can act on it.
QString korean_cause(const xbase::Status& s) {
  switch (s.code()) {
    case xbase::Code::invalid_argument: return QStringLiteral("금액이나 건수가 인쇄자료의 칸보다 큽니다.");
    case xbase::Code::io_error:
      return QStringLiteral("프로그램 폴더에 쓸 수 없습니다. 디스크 공간이 남아 있는지, 쓰기가 허용되는지 확인하세요.");
    case xbase::Code::locked: return QStringLiteral("다른 프로그램이 인쇄자료 파일을 쓰고 있습니다. 잠시 후 다시 하세요.");
    case xbase::Code::corrupt: return QStringLiteral("자료 파일이 손상되었습니다. 자료점검을 실행하세요.");
    default: return QStringLiteral("인쇄자료 파일을 만들 수 없습니다.");
  }
}

const QString kMadeNot = QStringLiteral("인쇄자료를 만들지 못했습니다.\n");

// Files left this long ago with nobody holding the table are no job that a
// print program is still starting up for.
constexpr qint64 kStartGraceSeconds = 15;

// True while a process (the print program) has the job table open.
bool table_in_use(const QString& path) {
  auto opened = xbase::open_table(path.toStdString(), {xbase::Share::exclusive, true});
  if (!opened.ok()) return opened.status().code() == xbase::Code::locked;
  opened.value()->close();
  return false;
}

bool left_behind(const JobPlace& place, bool waited) {
  if (!QFile::exists(place.table_path()) || table_in_use(place.table_path())) return false;
  if (waited) return true;
  const QDateTime made = QFileInfo(place.table_path()).lastModified();
  return made.isValid() && made.secsTo(QDateTime::currentDateTime()) > kStartGraceSeconds;
}

WriteResult gone() {
  return {WriteOutcome::print_program_gone, QStringLiteral("print job: an earlier job was left with no print program"),
          QStringLiteral("이전 인쇄 작업이 끝나지 않은 채 남아 있어 인쇄하지 못했습니다.\n"
                         "인쇄 프로그램(krinp)이 시작되지 못했거나, 출력에 실패했거나, 비정상 종료되었습니다.\n"
                         "Velmo를 다시 시작하면 남은 작업이 지워집니다.")};
}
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

WriteResult JobWriter::fail(WriteOutcome outcome, const QString& detail, const QString& message) {
  log_(detail);
  // A job that never reached the print program must not stay behind as a
  // busy mark: it would hold up every later job of the workstation.
  if (outcome == WriteOutcome::table_failed || outcome == WriteOutcome::text_failed)
    remove_job_files(place_);
  return {outcome, detail, message};
}

WriteResult JobWriter::write(const JobTable& table, const JobText& text) {
  // 1. The previous job of this workstation must be done. Files that no
  // print program holds wait for nothing.
  if (left_behind(place_, false)) return gone();
  switch (wait_for_free_table(place_.table_path(), ui_)) {
    case WaitResult::free: break;
    case WaitResult::escaped: return {WriteOutcome::dropped_escape, {}, {}};
    case WaitResult::timed_out:
      if (left_behind(place_, true)) return gone();
      return {WriteOutcome::dropped_busy, {}, {}};
  }

  // 2. The job table, filled and closed.
  if (table.remove_old_index && QFile::exists(place_.index_path()) && !QFile::remove(place_.index_path()))
    return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot remove %1").arg(place_.index_path()),
                kMadeNot + korean_cause({xbase::Code::io_error, {}}));
  {
    const std::string path = place_.table_path().toStdString();
    // The rows go in first and the tags are built over them at the end: one
    // pass over the rows in place of an index update per row. The table is
    // the writer's alone until the text file exists.
    if (xbase::Status s = xbase::create_table(path, table.fields); !s.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot create %1: %2").arg(place_.table_path(), to_qstring(s)), kMadeNot + korean_cause(s));
    auto opened = xbase::open_table(path, {xbase::Share::exclusive});
    if (!opened.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: cannot open %1: %2").arg(place_.table_path(), to_qstring(opened.status())),
                  kMadeNot + korean_cause(opened.status()));
    std::shared_ptr<xbase::Table> t = opened.value();
    xbase::Status filled;
    {
      xbase::Cursor cursor(t);
      if (table.fill) filled = table.fill(cursor);
    }
    for (const xbase::TagSpec& tag : table.tags) {
      if (!filled.ok()) break;
      filled = t->add_tag(tag);
    }
    const xbase::Status closed = t->close();
    if (!filled.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: filling %1: %2").arg(place_.table_path(), to_qstring(filled)), kMadeNot + korean_cause(filled));
    if (!closed.ok())
      return fail(WriteOutcome::table_failed, QStringLiteral("print job: closing %1: %2").arg(place_.table_path(), to_qstring(closed)), kMadeNot + korean_cause(closed));
  }

  // 3. The job text file.
  if (!write_job_text(place_.text_path(), text))
    return fail(WriteOutcome::text_failed, QStringLiteral("print job: cannot write %1").arg(place_.text_path()),
                kMadeNot + korean_cause({xbase::Code::io_error, {}}));

  // 4. The print program, not waited for.
  const QString program = krinp_program_path(place_.folder);
  QString why;
  if (!starter_.start_detached(program, place_.folder, &why))
    return fail(WriteOutcome::start_failed, QStringLiteral("print job: cannot start %1: %2").arg(program, why),
                QStringLiteral("인쇄 프로그램(krinp)을 시작하지 못했습니다.\n%1").arg(program));
  return {};
}

}  // namespace velmo::printjob
