// The print program's screen and printers: Qt's print support.
//
// QtPrintPlatform keeps one QPrinter, the output printer. A printer name
// from the job selects an installed printer of that name; "offline" is the
// printer's error state as the system's print spooler reports it. The
// preview is PreviewWindow, which can also print and save the report as a
// PDF file. Messages go through the system's message helper, titled "krin".
#pragma once

#include <QPrinter>
#include <memory>

#include "printprogram/print_program.h"

class QWidget;

namespace velmo::printprogram {

class QtPrintPlatform : public PrintPlatform {
 public:
  explicit QtPrintPlatform(QWidget* parent = nullptr);
  ~QtPrintPlatform() override;

  bool select_printer(const QString& name) override;
  bool printer_offline() override;
  void show_wait_message(const QString& text) override;
  RenderResult preview(const Report& report) override;
  RenderResult print_with_dialog(const Report& report) override;
  RenderResult print_direct(const Report& report) override;
  void report_error(const PrintError& error) override;

 private:
  QWidget* parent_;
  std::unique_ptr<QPrinter> printer_;
};

// Prints `report` on `printer` after the print dialog; used by the preview
// window's print button as well.
RenderResult print_after_dialog(const Report& report, QPrinter& printer, QWidget* parent);

}  // namespace velmo::printprogram
