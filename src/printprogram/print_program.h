// krinp's one job: read the workstation's print job, render it, remove it.
//
// PrintProgram::run takes the steps of the print program in order:
//   - the number setting (aconfig, else "320") into title cells (11,1..3);
//   - the Title of "pd<cuser>.txt": form name, output mode, printer name;
//   - a printer name selects that printer (an unknown name is passed over,
//     as the spooler error 1957 is, and the current printer stays);
//   - while the printer is offline: "프린터 대기중...(n)" for up to a second,
//     n from 0; at the tenth time both job files are removed and krinp ends
//     without rendering;
//   - the title cells from the Line keys, as the form name asks;
//   - the job table "pd<cuser>.dbf" (in the order of the tag `name` for
//     "settle2" jobs, else as appended) and the layout chosen by the
//     dispatch table, the installation's own layout first;
//   - preview, print after the print dialog, or print without a dialog;
//   - the text file removed, then the job table.
// A job with no form name or an unknown one renders nothing and is removed.
//
// Errors: the spooler error 1957 (a printer that cannot be reached while
// printing) is passed over and the job goes on to its end. Every other
// error (a missing job table, a missing or broken layout, a broken aconfig)
// is shown as a plain error report; the job files are then removed all the
// same, so the workstation's next job is not held up by a job that cannot
// be rendered.
//
// A per-workstation setting sends the output of every job to a PDF file
// instead of the preview or the printer: "krin.ini", section "krinp", key
// the workstation ID, value the file's path (relative to the program
// folder when not absolute). Printer selection and the offline wait are then
// left out: no printer is used.
//
// Everything that needs a screen or a printer comes in through PrintPlatform;
// qt_platform.h is the real one, tests script their own.
#pragma once

#include <QString>
#include <functional>

#include "printprogram/dispatch.h"
#include "printprogram/report.h"

namespace velmo::printprogram {

inline constexpr int kErrorFileMissing = 1;
inline constexpr int kErrorSpooler = 1957;
inline constexpr int kOfflineWaits = 10;

struct PrintError {
  int number = 0;   // 0 when the error has no number of its own
  QString message;  // Korean, shown as it is
  QString place;    // the step, for the report
};

enum class RenderResult {
  done,       // shown and closed, or sent to the printer
  cancelled,  // the print dialog was cancelled: nothing printed
  spooler,    // the printer could not be reached (error 1957)
};

class PrintPlatform {
 public:
  virtual ~PrintPlatform() = default;
  // Makes the named printer the output printer; false when there is none of
  // that name.
  virtual bool select_printer(const QString& name) = 0;
  // Whether the output printer reports itself offline.
  virtual bool printer_offline() = 0;
  // The wait message, shown for at most one second; a key closes it early.
  virtual void show_wait_message(const QString& text) = 0;
  virtual RenderResult preview(const Report& report) = 0;
  virtual RenderResult print_with_dialog(const Report& report) = 0;
  virtual RenderResult print_direct(const Report& report) = 0;
  virtual void report_error(const PrintError& error) = 0;
};

// Writes the report to a PDF file; false with a reason when it cannot.
// Title cell (5,1): the shop name of config.ini ("ThisShop", "Name1").
inline constexpr int kShopNameRow = 5;

bool write_pdf(const Report& report, const QString& path, QString* error);

struct RunSummary {
  QByteArray form;
  QByteArray mode;
  QString printer;
  QString layout;         // the layout used; empty when nothing was rendered
  Output output = Output::none;
  QString pdf_path;       // not empty when the output went to a PDF file
  RenderResult result = RenderResult::done;
  int offline_waits = 0;  // wait messages shown
  bool rendered = false;
  bool error = false;     // an error was reported
  bool output_failed = false;  // the PDF could not be written: the job files stay
};

class PrintProgram {
 public:
  // `folder` is the program folder, `cuser` the workstation ID.
  PrintProgram(QString folder, QString cuser, PrintPlatform& platform);

  RunSummary run();

  // The title cells as the last run left them.
  const TitleCells& cells() const { return cells_; }

 private:
  void fail(RunSummary& summary, const PrintError& error);
  QString pdf_override() const;

  QString folder_;
  QString cuser_;
  PrintPlatform& platform_;
  TitleCells cells_;
};

}  // namespace velmo::printprogram
