/*
 * Lays out one job as pages and either paints them or only counts them. Both go through run, which
 * walks down the page in device units; with a null painter it takes the same steps without
 * drawing. render and paint count first, so "{pages}" is already known when the first heading is
 * drawn. Layout texts go through expand and layout conditions through holds, both reading the
 * title cells. The total row is worked out once at construction and printed after the job's own
 * rows.
 */
#include "report.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

#include "printprogram/number_text.h"

namespace velmo::printprogram {

// Works in one pass from left to right, and inserted text is not scanned again, so a cell that
// holds "{page}" prints just that. "{page}/{pages}" on page 2 of 5 gives "2/5".
QString expand(const QString& text, const TitleCells& cells, const PageContext& at) {
  if (!text.contains(QLatin1Char('{'))) return text;
  // Groups 1 and 2 are the cell address, group 3 the keyword. Blanks are allowed around the
  // numbers only: "{ 3 , 2 }" is replaced, "{ page }" stays as written.
  static const QRegularExpression re(QStringLiteral(R"(\{\s*(\d+)\s*,\s*(\d+)\s*\}|\{(date|time|page|pages)\})"));
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    if (m.capturedLength(1) > 0) {
      out += cells.cell(m.captured(1).toInt(), m.captured(2).toInt());
    } else {
      const QString word = m.captured(3);
      if (word == QLatin1String("date")) out += at.made.date().toString(QStringLiteral("yyyy.MM.dd"));
      else if (word == QLatin1String("time")) out += at.made.time().toString(QStringLiteral("HH:mm"));
      else if (word == QLatin1String("page")) out += QString::number(at.page);
      else out += QString::number(at.pages);
    }
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

// All terms must agree, so a condition without terms holds. Both sides are expanded and trimmed
// before they are compared. The page context is a default one, so "{page}" counts as 0 here
// whatever page is being printed.
bool holds(const Condition& condition, const TitleCells& cells) {
  const PageContext none;
  for (const auto& term : condition.terms) {
    const bool same = expand(term.left, cells, none).trimmed() == expand(term.right, cells, none).trimmed();
    if (same != term.equal) return false;
  }
  return true;
}

QFont report_font(const QString& family, double points, bool bold) {
  QFont font;
  QStringList families{family};
  // NanumBarunGothic first: NanumGothic maps the control characters to its
  // blank glyph, and the PDF writer then puts U+0001 in the text layer for
  // every blank, so copied text and searches break.
  for (const char* f : {"NanumBarunGothic", "나눔바른고딕", "NanumGothic", "나눔고딕", "Malgun Gothic", "맑은 고딕", "Noto Sans CJK KR", "Noto Sans KR",
                        "UnDotum", "Gulim", "굴림", "Dotum", "돋움", "DejaVu Sans", "Arial", "sans-serif"}) {
    // The list holds Korean names as UTF-8 bytes, hence the decoding. A family the layout already
    // named keeps its first place.
    const QString name = QString::fromUtf8(f);
    if (!families.contains(name)) families << name;
  }
  font.setFamilies(families);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The total is built after the members are moved in, because it reads layout_, cells_ and rows_.
// rows_ itself is left unchanged.
Report::Report(Layout layout, TitleCells cells, JobRows rows, QDateTime made)
    : layout_(std::move(layout)), cells_(std::move(cells)), rows_(std::move(rows)), made_(std::move(made)) {
  add_total_row();
}

// Leaves total_ empty when the layout has no total, its condition fails, the table has no "id"
// field, or no row carries one of the ids to be summed.
void Report::add_total_row() {
  if (!layout_.total || !holds(layout_.total->when, cells_)) return;
  const TotalRow& t = *layout_.total;
  const int id_field = rows_.field_index(QStringLiteral("id"));
  if (id_field < 0) return;
  const size_t n = rows_.fields.size();
  JobRows::Row total{std::vector<QString>(n), std::vector<double>(n, 0.0)};
  bool any = false;
  for (const JobRows::Row& row : rows_.rows) {
    if (std::find(t.of.begin(), t.of.end(), int(row.number[size_t(id_field)])) == t.of.end()) continue;
    any = true;
    // Names that the table does not have are passed over.
    for (const QString& f : t.sum)
      if (const int i = rows_.field_index(f); i >= 0) total.number[size_t(i)] += row.number[size_t(i)];
  }
  if (!any) return;
  // Texts are made from the finished sums with each field's decimals: 1234.5 with two decimals
  // becomes "1234.50".
  for (size_t i = 0; i < n; ++i)
    if (rows_.fields[i].numeric()) total.text[i] = QString::number(total.number[i], 'f', rows_.fields[i].decimals);
  // Must follow the loop above, which writes the id column too. With its own id the total can be
  // picked out by row styles and by a column's id list, like a job row.
  total.number[size_t(id_field)] = t.id;
  total.text[size_t(id_field)] = QString::number(t.id);
  if (const int i = rows_.field_index(t.field); i >= 0 && !rows_.fields[size_t(i)].numeric()) total.text[size_t(i)] = t.text;
  total_ = std::move(total);
}

// Columns are checked even when their condition hides them. A row style needs its field only if it
// has a pattern to match. Each missing name is listed once.
QString Report::check() const {
  QStringList missing;
  for (const Column& c : layout_.columns)
    if (rows_.field_index(c.field) < 0 && !missing.contains(c.field)) missing << c.field;
  for (const RowStyle& r : layout_.rows)
    if (r.match && rows_.field_index(r.field) < 0 && !missing.contains(r.field)) missing << r.field;
  if (missing.isEmpty()) return {};
  return QStringLiteral("보고서 양식 '%1'이(가) 인쇄 자료에 없는 항목을 씁니다: %2")
      .arg(layout_.name, missing.join(QStringLiteral(", ")));
}

QPageLayout Report::page_layout() const {
  return QPageLayout(QPageSize(layout_.page_size), layout_.orientation, layout_.margins, QPageLayout::Millimeter);
}

QString Report::caption() const {
  const QString t = layout_.title.isEmpty() ? layout_.name : layout_.title;
  return QStringLiteral("Print_krin - ") + t;
}

// Pages are counted before the painter is opened. `error` may be null.
bool Report::render(QPagedPaintDevice* device, QString* error) const {
  const int pages = page_count(device);
  QPainter painter;
  if (!painter.begin(device)) {
    if (error) *error = QStringLiteral("인쇄 장치를 열 수 없습니다.");
    return false;
  }
  run(&painter, device, pages);
  painter.end();
  return true;
}

// The painter stays the caller's: it is neither begun nor ended here.
void Report::paint(QPainter& painter, QPagedPaintDevice* device) const {
  run(&painter, device, page_count(device));
}

int Report::page_count(QPagedPaintDevice* device) const { return run(nullptr, device, 0); }

namespace {

Qt::Alignment qt_align(Align a) {
  switch (a) {
    case Align::left: return Qt::AlignLeft;
    case Align::center: return Qt::AlignHCenter;
    case Align::right: return Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

}  // namespace

// Measuring and painting share this one pass so that their page breaks agree. Any new step that
// moves y must therefore do so outside the `if (painter)` blocks. Returns the number of the last
// page.
int Report::run(QPainter* painter, QPagedPaintDevice* device, int pages) const {
  // Device units per millimetre, used for both directions: at 600 dpi, 600 / 25.4 is about 23.6.
  const double mm = device->logicalDpiY() / 25.4;
  const double width = device->width();
  const double height = device->height();
  const double pad = 1.5 * mm;
  const double row_h = layout_.row_height * mm;
  PageContext at{1, pages, made_};

  // Columns printed in this job and where they stand.
  struct Col {
    const Column* column;
    int field;
    bool numeric;
    double x;
    double w;
    Qt::Alignment align;
  };
  std::vector<Col> cols;
  // Widths are shares of the page. Only the shown columns are added up, so a hidden one gives its
  // room to the rest: widths 1, 2 and 1 with the last hidden make a third and two thirds.
  double weights = 0;
  for (const Column& c : layout_.columns)
    if (holds(c.when, cells_)) weights += c.width;
  double x = 0;
  for (const Column& c : layout_.columns) {
    if (!holds(c.when, cells_)) continue;
    // A field the table lacks gives -1; the column then keeps its heading and place, but its cells
    // stay blank.
    const int f = rows_.field_index(c.field);
    const bool numeric = f >= 0 && rows_.fields[size_t(f)].numeric();
    const double w = weights > 0 ? width * c.width / weights : 0;
    cols.push_back({&c, f, numeric, x, w, qt_align(c.align.value_or(numeric ? Align::right : Align::left))});
    x += w;
  }

  // A size of 0 stands for the layout's own font size.
  const auto font_of = [&](double size, bool bold) {
    return report_font(layout_.font_family, size > 0 ? size : layout_.font_size, bold);
  };
  const auto line_height = [&](const TextLine& l) {
    return QFontMetricsF(font_of(l.size, l.bold), device).height() * 1.15;
  };
  const auto pen = [&](double w_mm, QColor color = Qt::black) {
    QPen p(color);
    p.setWidthF(w_mm * mm);
    return p;
  };

  // Draws lines from `y` downwards; returns the y below them.
  const auto draw_lines = [&](const std::vector<TextLine>& lines, bool first_page, double y) {
    // Top of the last line that started a new row; a same_line text is drawn there, beside it.
    double line_top = y;
    for (const TextLine& l : lines) {
      if (!first_page && !l.every_page) continue;
      if (!holds(l.when, cells_)) continue;
      const QString text = expand(l.text, cells_, at);
      // A line that comes out blank takes no height, so the lines below move up, unless keep_empty
      // is set.
      if (text.trimmed().isEmpty() && !l.keep_empty) continue;
      const double h = line_height(l);
      if (l.same_line) {
        // The tallest text sets the height: beside a line that ended at 20, one ending at 30 moves
        // y to 30, and one ending at 10 leaves it at 20.
        y = std::max(y, line_top + h + l.after * mm);
      } else {
        line_top = y;
        y += h + l.after * mm;
      }
      if (painter) {
        const QFont f = font_of(l.size, l.bold);
        painter->setFont(f);
        painter->setPen(Qt::black);
        const QRectF r(0, line_top, width, h);
        painter->drawText(r, qt_align(l.align) | Qt::AlignVCenter,
                          QFontMetricsF(f, device).elidedText(text, Qt::ElideRight, width));
      }
    }
    return y;
  };
  // Follows the same_line rule of draw_lines: heights 20 and then 30 on the same line add 20 + 10
  // = 30. Lines that come out blank are counted too, so the room kept does not depend on the text.
  const auto lines_height = [&](const std::vector<TextLine>& lines) {
    double h = 0;
    double last = 0;
    for (const TextLine& l : lines) {
      if (!holds(l.when, cells_)) continue;
      const double lh = line_height(l) + l.after * mm;
      if (l.same_line) {
        h += std::max(0.0, lh - last);
        last = std::max(last, lh);
      } else {
        h += lh;
        last = lh;
      }
    }
    return h;
  };

  const double footer_h = lines_height(layout_.footer);
  // Rows must end above this; a footer also gets a gap of 2 mm.
  const double bottom = height - (footer_h > 0 ? footer_h + 2 * mm : 0);
  const QFont body = font_of(0, false);
  const QFont body_bold = font_of(0, true);

  const auto draw_footer = [&] {
    if (footer_h <= 0) return;
    // Passing true for first_page prints every footer line on every page, whatever its every_page
    // says.
    draw_lines(layout_.footer, true, height - footer_h);
  };
  const auto draw_header_row = [&](double y) {
    if (painter) {
      painter->fillRect(QRectF(0, y, width, row_h), layout_.header_shade);
      painter->setPen(pen(0.4));
      painter->drawLine(QPointF(0, y), QPointF(width, y));
      painter->setPen(pen(0.25));
      painter->drawLine(QPointF(0, y + row_h), QPointF(width, y + row_h));
      painter->setFont(body_bold);
      painter->setPen(Qt::black);
      const QFontMetricsF fm(body_bold, device);
      for (const Col& c : cols) {
        const QRectF r(c.x + pad, y, std::max(0.0, c.w - 2 * pad), row_h);
        painter->drawText(r, c.align | Qt::AlignVCenter, fm.elidedText(c.column->title, Qt::ElideRight, r.width()));
      }
    }
    return y + row_h;
  };
  const auto close_table = [&](double y) {
    if (painter) {
      painter->setPen(pen(0.4));
      painter->drawLine(QPointF(0, y), QPointF(width, y));
    }
  };
  const auto start_page = [&](bool first) {
    // The first page is already open once the painter is active, so only later ones ask for a new
    // page.
    if (!first && painter) device->newPage();
    double y = draw_lines(layout_.heading, first, 0);
    if (!layout_.heading.empty()) y += 2 * mm;
    draw_footer();
    return draw_header_row(y);
  };

  const int id_field = rows_.field_index(QStringLiteral("id"));
  // The first style that fits wins, so narrow styles must stand before general ones. Id, pattern
  // and condition must all pass where given; the pattern may match anywhere in the text unless it
  // is anchored.
  const auto style_of = [&](const JobRows::Row& row) -> const RowStyle* {
    const int id = id_field >= 0 ? int(row.number[size_t(id_field)]) : 0;
    for (const RowStyle& s : layout_.rows) {
      if (s.id && *s.id != id) continue;
      if (s.match) {
        const int f = rows_.field_index(s.field);
        if (f < 0 || !s.match->match(row.text[size_t(f)]).hasMatch()) continue;
      }
      if (!holds(s.when, cells_)) continue;
      return &s;
    }
    return nullptr;
  };

  double y = start_page(true);
  int printed = 0;
  // Pointers let the total row run through the same loop as the job's rows without copying them.
  std::vector<const JobRows::Row*> printed_rows;
  printed_rows.reserve(rows_.rows.size() + 1);
  for (const JobRows::Row& row : rows_.rows) printed_rows.push_back(&row);
  if (total_) printed_rows.push_back(&*total_);
  for (const JobRows::Row* each : printed_rows) {
    const JobRows::Row& row = *each;
    const RowStyle* style = style_of(row);
    // Hidden rows take no height and do not count as printed, so a job with only hidden rows shows
    // the empty text.
    if (style && style->hide) continue;
    const bool rule = style && style->rule != Rule::none;
    const double h = rule ? row_h * 0.5 : row_h;
    // With bottom at 1000 and y at 970, a row of 40 breaks the page, while a rule row of 20 still
    // fits. Asking for a printed row keeps the first page from ending with nothing but its header.
    if (y + h > bottom && printed > 0) {
      close_table(y);
      // Raised before start_page, which expands "{page}" in the heading and footer.
      ++at.page;
      y = start_page(false);
    }
    ++printed;
    if (painter) {
      if (rule) {
        const double mid = y + h / 2;
        painter->setPen(pen(0.2));
        if (style->rule == Rule::double_) {
          painter->drawLine(QPointF(0, mid - 0.35 * mm), QPointF(width, mid - 0.35 * mm));
          painter->drawLine(QPointF(0, mid + 0.35 * mm), QPointF(width, mid + 0.35 * mm));
        } else {
          painter->drawLine(QPointF(0, mid), QPointF(width, mid));
        }
      } else {
        if (style && style->shade.isValid()) painter->fillRect(QRectF(0, y, width, h), style->shade);
        if (style && style->line_above) {
          painter->setPen(pen(0.2));
          painter->drawLine(QPointF(0, y), QPointF(width, y));
        }
        const QFont& f = style && style->bold ? body_bold : body;
        painter->setFont(f);
        painter->setPen(Qt::black);
        const QFontMetricsF fm(f, device);
        const int id = id_field >= 0 ? int(row.number[size_t(id_field)]) : 0;
        bool first_col = true;
        for (const Col& c : cols) {
          QString text;
          const auto& ids = c.column->ids;
          // An empty id list shows the column on every row; otherwise other rows get a blank cell.
          const bool shown = ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end();
          if (shown && c.field >= 0) {
            if (c.numeric) {
              // The picture is expanded first, so a layout can take it from a title cell such as
              // "{11,1}". A number that formats to nothing gets no suffix either.
              text = format_number(row.number[size_t(c.field)], expand(c.column->picture, cells_, at));
              if (!text.isEmpty()) text += c.column->suffix;
            } else {
              text = row.text[size_t(c.field)];
              // The style's text replaces the cell of its own field only, and only in a text
              // column.
              if (style && !style->text.isEmpty() && style->field == c.column->field) text = style->text;
            }
          }
          // Only the first shown column is indented; the indent is taken from its width, so the
          // right edge stays in line.
          const double indent = first_col && style ? style->indent * mm : 0;
          first_col = false;
          const QRectF r(c.x + pad + indent, y, std::max(0.0, c.w - 2 * pad - indent), h);
          painter->drawText(r, c.align | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
        }
        if (layout_.row_lines) {
          painter->setPen(pen(0.1, QColor(0xb0, 0xb0, 0xb0)));
          painter->drawLine(QPointF(0, y + h), QPointF(width, y + h));
        }
      }
    }
    y += h;
  }
  if (printed == 0 && !layout_.empty_text.isEmpty()) {
    if (painter) {
      painter->setFont(body);
      painter->setPen(Qt::black);
      painter->drawText(QRectF(0, y, width, row_h * 1.5), Qt::AlignCenter, expand(layout_.empty_text, cells_, at));
    }
    y += row_h * 1.5;
  }
  // Draws the closing line on the last page; earlier pages got theirs at the break.
  close_table(y);
  return at.page;
}

}  // namespace velmo::printprogram
