#include "print_program.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QBuffer>

#include "common/file_write.h"
#include <QPdfWriter>

#include "common/cp949.h"
#include "xbase/table.h"
#include "printjob/job_files.h"
#include "printjob/job_text.h"
#include "printprogram/number_setting.h"
#include "settings/ini.h"
#include "settings/settings.h"

namespace velmo::printprogram {
namespace {
Q_LOGGING_CATEGORY(lcKrinp, "velmo.krinp")

// Longest PDF path taken from krin.ini.
constexpr int kPathCapacity = 261;
// The shop's name as long as the settings keep it, and the reader's NUL.
constexpr int kShopNameCapacity = velmo::settings::longest::shop_name + 1;
}  // namespace

bool write_pdf(const Report& report, const QString& path, QString* error) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("폴더를 만들 수 없습니다: %1").arg(QDir::toNativeSeparators(folder));
    return false;
  }
  // Rendered in memory first, then written and checked: a full disk must
  // not leave a short or empty file reported as done.
  QBuffer pdf;
  pdf.open(QIODevice::WriteOnly);
  QString why;
  {
    QPdfWriter writer(&pdf);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("krinp"));
    writer.setTitle(report.layout().title.isEmpty() ? report.layout().name : report.layout().title);
    writer.setPageLayout(report.page_layout());
    if (!report.render(&writer, &why)) {
      if (error) *error = QStringLiteral("PDF 파일을 쓸 수 없습니다: %1 (%2)").arg(QDir::toNativeSeparators(path), why);
      return false;
    }
  }
  if (!velmo::write_file_checked(path, pdf.data(), &why)) {
    if (error) *error = QStringLiteral("PDF 파일을 쓸 수 없습니다: %1 (%2)").arg(QDir::toNativeSeparators(path), why);
    return false;
  }
  return true;
}

PrintProgram::PrintProgram(QString folder, QString cuser, PrintPlatform& platform)
    : folder_(std::move(folder)), cuser_(std::move(cuser)), platform_(platform) {}

void PrintProgram::fail(RunSummary& summary, const PrintError& error) {
  summary.error = true;
  qCWarning(lcKrinp).noquote() << error.place << error.number << error.message;
  platform_.report_error(error);
}

QString PrintProgram::pdf_override() const {
  const QString ini = QDir(folder_).filePath(QStringLiteral("krin.ini"));
  const QByteArray value = velmo::ini::read(ini, QByteArray("krinp"), velmo::cp949::encode(cuser_), kPathCapacity);
  const QString path = velmo::cp949::decode(value).trimmed();
  if (path.isEmpty()) return {};
  // Paths in the settings files may be written with backslashes; they
  // separate folders on every platform.
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QDir::cleanPath(QDir(folder_).absoluteFilePath(p));
}

RunSummary PrintProgram::run() {
  RunSummary summary;
  const velmo::printjob::JobPlace place{folder_, cuser_};
  const QString reports = QDir(folder_).filePath(QStringLiteral("reports"));
  cells_.clear();

  // Number pictures. A broken aconfig is reported; the job goes on with
  // the default setting.
  {
    const SettingRead setting = read_number_setting(folder_, cuser_);
    if (!setting.error.isEmpty())
      fail(summary, {0, QStringLiteral("숫자 설정(aconfig)을 읽을 수 없습니다: %1").arg(setting.error), QStringLiteral("aconfig")});
    set_number_pictures(cells_, setting.setting);
  }

  // The Title.
  const QString text_path = place.text_path();
  const velmo::printjob::Title title =
      velmo::printjob::parse_title(velmo::printjob::read_value(text_path, "Title"));
  summary.form = title.form;
  summary.mode = title.mode;
  summary.printer = title.printer;

  summary.pdf_path = pdf_override();
  if (summary.pdf_path.isEmpty()) {
    // The output printer, and the wait while it is offline.
    if (!title.printer.isEmpty() && !platform_.select_printer(title.printer))
      qCWarning(lcKrinp).noquote() << "printer not found, the current printer stays:" << title.printer;
    for (int n = 0; platform_.printer_offline(); ++n) {
      if (n == kOfflineWaits) {
        velmo::printjob::remove_job_files(place);
        return summary;
      }
      platform_.show_wait_message(QStringLiteral("프린터 대기중...(%1)").arg(n));
      summary.offline_waits = n + 1;
    }
  }

  // Title cells from the Line keys.
  fill_title_cells(cells_, title.form, [&](const QByteArray& key) { return velmo::printjob::read_value(text_path, key); });
  // The shop's name from the settings, for the layouts' headings (ours:
  // the job text carries no such field).
  cells_.set(kShopNameRow, 1,
             velmo::cp949::decode(velmo::ini::read(QDir(folder_).filePath(QStringLiteral("config.ini")), QByteArray("ThisShop"),
                                                   QByteArray("Name1"), kShopNameCapacity))
                 .trimmed());

  const Route route = route_job(title.form, title.mode);
  summary.output = route.output;
  if (route.output != Output::none) {
    // The job's rows.
    JobRows rows;
    bool have_rows = false;
    {
      const QString table_path = place.table_path();
      if (!QFileInfo::exists(table_path)) {
        fail(summary, {kErrorFileMissing, QStringLiteral("인쇄 자료 파일이 없습니다: %1").arg(QDir::toNativeSeparators(table_path)),
                       QStringLiteral("job table")});
      } else if (auto opened = xbase::open_table(table_path.toStdString()); !opened.ok()) {
        fail(summary, {0, QStringLiteral("인쇄 자료를 열 수 없습니다.\n[%1]").arg(QString::fromStdString(opened.status().to_string())),
                       QStringLiteral("job table")});
      } else {
        xbase::Status s;
        {
          xbase::Cursor cursor(opened.value());
          if (velmo::printjob::begins_with(title.form, "settle2")) s = cursor.set_order("name");
          if (s.ok()) s = read_job_rows(cursor, rows);
        }
        opened.value()->close();
        if (!s.ok())
          fail(summary, {0, QStringLiteral("인쇄 자료를 읽을 수 없습니다.\n[%1]").arg(QString::fromStdString(s.to_string())),
                         QStringLiteral("job table")});
        else
          have_rows = true;
      }
    }

    // The layout, and the output.
    if (have_rows) {
      const QString name = choose_layout(route, [&](const QString& n) { return layout_present(reports, n); });
      summary.layout = name;
      auto loaded = load_layout(reports, name);
      if (auto* err = std::get_if<LayoutError>(&loaded)) {
        fail(summary, {kErrorFileMissing, err->message, QStringLiteral("layout")});
      } else {
        Report report(std::get<Layout>(std::move(loaded)), cells_, std::move(rows));
        if (const QString bad = report.check(); !bad.isEmpty()) {
          fail(summary, {0, bad, QStringLiteral("layout")});
        } else if (!summary.pdf_path.isEmpty()) {
          QString why;
          if (write_pdf(report, summary.pdf_path, &why)) {
            summary.rendered = true;
          } else {
            summary.output_failed = true;
            fail(summary, {0, why, QStringLiteral("pdf")});
          }
        } else {
          switch (route.output) {
            case Output::preview: summary.result = platform_.preview(report); break;
            case Output::print_dialog: summary.result = platform_.print_with_dialog(report); break;
            case Output::print_direct: summary.result = platform_.print_direct(report); break;
            case Output::none: break;
          }
          if (summary.result == RenderResult::spooler)
            qCWarning(lcKrinp) << "printer spooler error" << kErrorSpooler << "passed over";
          summary.rendered = summary.result == RenderResult::done;
        }
      }
    }
  }

  // The text file first, then the job table. A job whose output failed
  // keeps its files: nothing of it reached paper or file, and the next job
  // of the workstation says so (printjob/writer.h).
  if (summary.output_failed) return summary;
  if (!velmo::printjob::remove_job_files(place))
    qCWarning(lcKrinp).noquote() << "could not remove the job files of" << cuser_;
  return summary;
}

}  // namespace velmo::printprogram
