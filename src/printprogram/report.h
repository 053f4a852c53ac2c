// A job laid out by its layout, ready to go onto pages.
//
// Report joins a layout, the title cells and the job's rows, and paints
// them onto any paged device: a PDF writer, a printer, or the printer a
// preview window hands over. The page set-up comes from the layout; text is
// set in the layout's font family ("NanumBarunGothic" in the shipped layouts)
// with the usual sans-serif families as fallbacks, so nothing depends on a
// font file in a particular place.
//
// Placeholders in the layout's texts: "{r,c}" the title cell at row r,
// column c; "{date}" and "{time}" when the report was made (yyyy.mm.dd,
// hh:mm); "{page}" and "{pages}". Anything else in braces stays as written.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <optional>

#include "printprogram/job_rows.h"
#include "printprogram/layout.h"
#include "printprogram/title_cells.h"

class QPagedPaintDevice;
class QPainter;

namespace velmo::printprogram {

struct PageContext {
  int page = 0;
  int pages = 0;
  QDateTime made;
};

QString expand(const QString& text, const TitleCells& cells, const PageContext& at);
bool holds(const Condition& condition, const TitleCells& cells);

// The font of a layout: its family first, then common Korean and
// sans-serif families.
QFont report_font(const QString& family, double points, bool bold);

class Report {
 public:
  Report(Layout layout, TitleCells cells, JobRows rows, QDateTime made = QDateTime::currentDateTime());

  // A Korean message when the layout names fields the job table does not
  // have; empty when the two fit.
  QString check() const;

  QPageLayout page_layout() const;
  const Layout& layout() const { return layout_; }
  const TitleCells& cells() const { return cells_; }
  const JobRows& rows() const { return rows_; }
  QString caption() const;  // for the preview window

  // Paints every page onto `device`, which must not be painted on yet. The
  // device's page layout is left as the caller set it (a print dialog may
  // have changed the paper); use page_layout() to set it first. False, with
  // a reason, when the device could not be painted on.
  bool render(QPagedPaintDevice* device, QString* error = nullptr) const;
  // Onto a painter already active on `device` (the preview's printer).
  void paint(QPainter& painter, QPagedPaintDevice* device) const;

  // Pages the report takes on `device` (at least 1).
  int page_count(QPagedPaintDevice* device) const;

 private:
  int run(QPainter* painter, QPagedPaintDevice* device, int pages) const;
  // The layout's total row, printed after the job's rows (not in rows()).
  void add_total_row();
  std::optional<JobRows::Row> total_;

  Layout layout_;
  TitleCells cells_;
  JobRows rows_;
  QDateTime made_;
};

}  // namespace velmo::printprogram
