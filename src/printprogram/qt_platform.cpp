/*
 * Carries out the print program's requests with Qt printing and message boxes. One printer object
 * is shared: select_printer() names it, printer_offline() asks about it and the output calls use
 * it, so a selection has to come first. On the two printing paths a failed render is returned as
 * the spooler result.
 */
#include "qt_platform.h"

#include <QPrintDialog>
#include <QPrinterInfo>

#include "common/ui/message.h"
#include "printprogram/preview_window.h"

namespace velmo::printprogram {

RenderResult print_after_dialog(const Report& report, QPrinter& printer, QWidget* parent) {
  // Set before the dialog opens, so that it starts from the report's page and the user's changes
  // there come last.
  printer.setPageLayout(report.page_layout());
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("인쇄"));
  if (dialog.exec() != QDialog::Accepted) return RenderResult::cancelled;
  return report.render(&printer) ? RenderResult::done : RenderResult::spooler;
}

QtPrintPlatform::QtPrintPlatform(QWidget* parent)
    : parent_(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrintPlatform::~QtPrintPlatform() = default;

bool QtPrintPlatform::select_printer(const QString& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull()) return false;
  printer_->setPrinterName(info.printerName());
  return true;
}

bool QtPrintPlatform::printer_offline() {
  QString name = printer_->printerName();
  if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
  // With no printer named and no default there is nothing to wait for, so the job goes on.
  if (name.isEmpty()) return false;
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  return !info.isNull() && info.state() == QPrinter::Error;
}

void QtPrintPlatform::show_wait_message(const QString& text) {
  velmo::Message m;
  m.text = text;
  m.title = velmo::brand::krin;
  m.icon = velmo::Icon::information;
  // run() shows this at most ten times, which limits the wait to about ten seconds.
  m.timeout_ms = 1000;
  velmo::ask(m, parent_);
}

RenderResult QtPrintPlatform::preview(const Report& report) {
  PreviewWindow window(report, *printer_, parent_);
  window.show();
  window.raise();
  window.activateWindow();
  // Blocks until the window is closed, so the report it refers to stays alive throughout.
  window.exec();
  return RenderResult::done;
}

RenderResult QtPrintPlatform::print_with_dialog(const Report& report) {
  return print_after_dialog(report, *printer_, parent_);
}

RenderResult QtPrintPlatform::print_direct(const Report& report) {
  printer_->setPageLayout(report.page_layout());
  return report.render(printer_.get()) ? RenderResult::done : RenderResult::spooler;
}

void QtPrintPlatform::report_error(const PrintError& error) {
  QString text = error.message;
  // Number 1 puts "오류 번호 1" and a blank line before the message; number 0 leaves the message
  // alone.
  if (error.number != 0) text = QStringLiteral("오류 번호 %1\n\n%2").arg(error.number).arg(error.message);
  if (!error.place.isEmpty()) text += QStringLiteral("\n\n위치: %1").arg(error.place);
  velmo::Message m;
  m.text = text;
  m.title = velmo::brand::krin;
  m.icon = velmo::Icon::critical;
  velmo::ask(m, parent_);
}

}  // namespace velmo::printprogram
