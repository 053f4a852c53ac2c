// Report layouts: the readable text files in the "reports" folder.
//
// A layout says how one kind of job looks on paper: the page, the heading
// lines made of title cells and fixed text, the columns bound to fields of
// the job table with their number pictures, and the row styles chosen by the
// job row's `id`. The format is written down in layout_format.md beside
// this file. parse_layout() never throws: a broken file gives a LayoutError
// with the line and a Korean reason that krinp shows as it is.
#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace velmo::printprogram {

enum class Align { left, center, right };

// "lhs=rhs" and "lhs!=rhs" terms joined by "&"; both sides are texts with
// placeholders (see expand()), compared after trimming. An empty condition
// holds.
struct Condition {
  struct Term {
    QString left;
    QString right;
    bool equal = true;
  };
  std::vector<Term> terms;
};

struct TextLine {
  QString text;          // with placeholders
  double size = 0;       // points; 0 = the layout's font size
  bool bold = false;
  Align align = Align::center;
  double after = 1.0;    // space below, mm
  bool every_page = false;
  bool keep_empty = false;  // takes its space even when it expands to ""
  bool same_line = false;   // printed on the line of the one before
  Condition when;
};

struct Column {
  QString field;    // job-table field, lower case
  QString title;
  double width = 1;  // share of the table width
  std::optional<Align> align;  // default: right for numbers, left for text
  QString picture;   // number picture, may be a placeholder such as "{11,3}"
  QString suffix;    // appended to a non-empty number text, e.g. "%"
  std::vector<int> ids;  // only rows with one of these ids show the cell
  Condition when;        // the column is printed only when this holds
};

enum class Rule { none, single, double_ };

struct RowStyle {
  std::optional<int> id;       // the job row's `id`; any when absent
  QString field;               // with `match`: the field the pattern tests
  std::optional<QRegularExpression> match;
  Condition when;
  bool hide = false;
  bool bold = false;
  QColor shade;                // invalid = none
  Rule rule = Rule::none;      // a rule drawn instead of the row's cells
  double indent = 0;           // mm, for the first printed column
  bool line_above = false;     // a thin rule above the row
  QString text;                // with `match`: printed in place of that field's text
};

// A total row that the report adds after the job's rows: `sum` fields added
// up over the rows whose id is in `of`, `text` in `field`, the row's id
// `id` (for its row style). Only when such rows are printed.
struct TotalRow {
  QString text;
  QString field;
  std::vector<int> of;
  QStringList sum;
  int id = 9;
  Condition when;
};

struct Layout {
  QString name;    // file name without extension
  QString title;   // shown in the preview's caption
  QPageSize::PageSizeId page_size = QPageSize::A4;
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  QMarginsF margins{15, 15, 15, 15};  // mm: left, top, right, bottom
  QString font_family = QStringLiteral("NanumBarunGothic");
  double font_size = 10;
  double row_height = 7;        // mm
  QColor header_shade{0xe8, 0xe8, 0xe8};
  bool row_lines = true;        // a thin line under every row
  std::vector<TextLine> heading;
  std::vector<Column> columns;
  std::vector<RowStyle> rows;
  std::vector<TextLine> footer;
  QString empty_text;
  std::optional<TotalRow> total;
};

struct LayoutError {
  int line = 0;  // 0 when the whole file is at fault
  QString message;
  QString to_string() const;
};

std::variant<Layout, LayoutError> parse_layout(const QString& text, const QString& name);

// A layout name taken from a job may only be letters, digits and "_": it
// becomes a file name and must not reach another folder.
bool valid_layout_name(const QString& name);

QString layout_path(const QString& reports_folder, const QString& name);  // <folder>/<name>.layout
bool layout_present(const QString& reports_folder, const QString& name);

// Reads and parses the layout file. The error is Korean and says whether the
// file is missing or broken.
std::variant<Layout, LayoutError> load_layout(const QString& reports_folder, const QString& name);

}  // namespace velmo::printprogram
