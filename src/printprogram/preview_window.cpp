/*
 * Shows a report in a dialog whose preview widget calls back whenever it needs the pages painted,
 * with a tool bar for moving, zooming, printing and saving. The constructor puts the page layout
 * on the caller's printer and builds the view on it. Printing, PDF and CSV start again from the
 * report, not from the pages on screen. Report and printer are held by reference, so both must
 * outlive the window.
 */
#include "preview_window.h"

#include <QAction>

#include "printprogram/csv_export.h"
#include <QDir>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/ui/csv_save.h"
#include "common/ui/message.h"
#include "printprogram/print_program.h"
#include "printprogram/qt_platform.h"
#include "printprogram/report.h"

namespace velmo::printprogram {

PreviewWindow::PreviewWindow(const Report& report, QPrinter& printer, QWidget* parent)
    : QDialog(parent), report_(report), printer_(printer) {
  setWindowTitle(QStringLiteral("Print_krin"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // Above the screens that stay on top (the settlement window "결산인쇄"),
  // which would otherwise cover the middle of the statement.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(900, 1000);

  // Set before the view is made, because the view takes its paper size and orientation from this
  // printer.
  printer_.setPageLayout(report_.page_layout());
  view_ = new QPrintPreviewWidget(&printer_, this);
  // The painter lives only for this call, so painting has ended by the time the widget shows the
  // pages.
  connect(view_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
    QPainter painter(p);
    report_.paint(painter, p);
  });
  // The page count is known only once the pages have been generated, so the label is filled from
  // this signal.
  connect(view_, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::update_page_label);

  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction* print = bar->addAction(QStringLiteral("인쇄"), this, &PreviewWindow::print);
  print->setShortcut(QKeySequence::Print);
  QAction* pdf = bar->addAction(QStringLiteral("PDF로 저장"), this, &PreviewWindow::save_pdf);
  // The lambda leaves the path at its empty default, which makes save_csv() ask for the file.
  bar->addAction(QStringLiteral("CSV로 저장"), this, [this] { save_csv(); })->setObjectName("save_csv");
  pdf->setShortcut(QKeySequence::Save);
  bar->addSeparator();
  // setCurrentPage() ignores a number outside the pages, so pressing this on page 1 changes
  // nothing.
  bar->addAction(QStringLiteral("◀ 앞쪽"), view_, [this] { view_->setCurrentPage(view_->currentPage() - 1); update_page_label(); })
      ->setShortcut(QKeySequence(Qt::Key_PageUp));
  page_label_ = new QLabel(this);
  page_label_->setMinimumWidth(70);
  page_label_->setAlignment(Qt::AlignCenter);
  bar->addWidget(page_label_);
  bar->addAction(QStringLiteral("뒤쪽 ▶"), view_, [this] { view_->setCurrentPage(view_->currentPage() + 1); update_page_label(); })
      ->setShortcut(QKeySequence(Qt::Key_PageDown));
  bar->addSeparator();
  bar->addAction(QStringLiteral("확대"), view_, [this] { view_->zoomIn(); })->setShortcut(QKeySequence::ZoomIn);
  bar->addAction(QStringLiteral("축소"), view_, [this] { view_->zoomOut(); })->setShortcut(QKeySequence::ZoomOut);
  bar->addAction(QStringLiteral("쪽 맞춤"), view_, [this] { view_->fitInView(); });
  bar->addAction(QStringLiteral("폭 맞춤"), view_, [this] { view_->fitToWidth(); });
  bar->addSeparator();
  bar->addAction(QStringLiteral("닫기"), this, &QDialog::accept);

  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(bar);
  box->addWidget(view_, 1);
  view_->fitToWidth();
}

void PreviewWindow::update_page_label() {
  page_label_->setText(QStringLiteral("%1 / %2").arg(view_->currentPage()).arg(view_->pageCount()));
}

void PreviewWindow::print() {
  // A separate printer, so choices made in the dialog do not alter the one the preview draws on.
  // Only the printer name is carried over; print_after_dialog() sets the page layout.
  QPrinter printer(QPrinter::HighResolution);
  if (!printer_.printerName().isEmpty()) printer.setPrinterName(printer_.printerName());
  if (print_after_dialog(report_, printer, this) == RenderResult::spooler)
    velmo::tell(QStringLiteral("프린터에 연결할 수 없습니다."), velmo::brand::krin, velmo::Icon::warning, 0, this);
}

void PreviewWindow::save_csv(QString path) {
  const QString name = report_.layout().title.isEmpty() ? report_.layout().name : report_.layout().title;
  velmo::save_csv_file(this, std::move(path), name + QStringLiteral(".csv"), report_csv(report_));
}

void PreviewWindow::save_pdf() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString suggested = QDir(documents).filePath(
      (report_.layout().title.isEmpty() ? report_.layout().name : report_.layout().title) + QStringLiteral(".pdf"));
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF로 저장"), suggested, QStringLiteral("PDF 파일 (*.pdf)"));
  // An empty path means the file dialog was cancelled.
  if (path.isEmpty()) return;
  // "bill" becomes "bill.pdf", while "bill.PDF" stays as typed.
  if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
  QString why;
  if (!write_pdf(report_, path, &why)) velmo::tell(why, velmo::brand::krin, velmo::Icon::warning, 0, this);
}

}  // namespace velmo::printprogram
