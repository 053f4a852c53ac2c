#include "frontdesk/cursorgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "common/numbers.h"
#include "frontdesk/rowtext.h"
#include "frontdesk/shiftin.h"

namespace velmo {
namespace {

long digits_value(const QString& s) {
  long v = 0;
  for (QChar ch : s)
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch.unicode() - '0');
  return v;
}

QString shown(const GridColumn& col, long v) {
  if (col.kind == GridColumn::amount) return format_picture(double(v), "9,999,999").trimmed();
  return QString::number(v);
}

// The editor of a calculator-style cell.
class ShiftEdit : public QLineEdit {
 public:
  ShiftEdit(const GridColumn& col, QWidget* parent) : QLineEdit(parent), col_(col) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  void show_value(long v) {
    QString s = col_.kind == GridColumn::amount ? format_picture(double(v), "9,999,999")
                                                : QString::number(v);
    setText(s.trimmed().rightJustified(col_.shift->shown_width, ' '));
    setCursorPosition(col_.shift->caret);
  }
  long value() const { return digits_value(text()); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const QString t = e->text();
    if (hasSelectedText() && selectedText() == text()) {
      // The cell was just opened (the view selects it all): digits go in
      // from the right, calculator-style.
      deselect();
      setCursorPosition(col_.shift->caret);
    }
    if (t.size() == 1 && t[0] >= '0' && t[0] <= '9' && cursorPosition() == col_.shift->caret) {
      show_value(shift_in(*col_.shift, value(), t[0].unicode() - '0'));
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

 private:
  const GridColumn& col_;
};

}  // namespace

class CursorGridDelegate : public QStyledItemDelegate {
 public:
  explicit CursorGridDelegate(CursorGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                        const QModelIndex& index) const override {
    const GridColumn& col = grid_->columns_[size_t(index.column())];
    if (col.shift) return new ShiftEdit(col, parent);
    auto* e = new QLineEdit(parent);
    if (col.kind != GridColumn::text) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const GridColumn& col = grid_->columns_[size_t(index.column())];
    if (auto* s = dynamic_cast<ShiftEdit*>(editor)) {
      s->show_value(digits_value(index.data().toString()));
      // The view selects the whole text after this; the caret belongs at the
      // trigger place.
      QPointer<ShiftEdit> guard(s);
      const int caret = grid_->columns_[size_t(index.column())].shift->caret;
      QTimer::singleShot(0, s, [guard, caret] {
        if (guard) {
          guard->deselect();
          guard->setCursorPosition(caret);
        }
      });
      return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
      e->setText(col.kind == GridColumn::amount
                     ? QString::number(digits_value(index.data().toString()))
                     : index.data().toString());
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* e = qobject_cast<QLineEdit*>(editor))
      grid_->write_cell(index.row(), index.column(), e->text());
  }

 private:
  CursorGrid* grid_;
};

CursorGrid::CursorGrid(xb::Cursor* cursor, std::vector<GridColumn> columns, QWidget* parent)
    : QTableWidget(parent), cursor_(cursor), columns_(std::move(columns)) {
  setColumnCount(int(columns_.size()));
  QStringList headers;
  for (const auto& c : columns_) headers << c.header;
  setHorizontalHeaderLabels(headers);
  for (int i = 0; i < int(columns_.size()); ++i) {
    setColumnWidth(i, columns_[size_t(i)].width);
    setColumnHidden(i, columns_[size_t(i)].hidden);
  }
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setItemDelegate(new CursorGridDelegate(this));
  setAlternatingRowColors(true);
  connect(this, &QTableWidget::itemChanged, this, &CursorGrid::on_item_changed);
  connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
    if (filling_ || row < 0 || row == prev) return;
    go_row(row);
    emit row_changed();
  });
  connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
    go_row(row);
    emit cell_clicked(col);
  });
}

int CursorGrid::row_of(uint32_t recno) const {
  for (size_t i = 0; i < recnos_.size(); ++i)
    if (recnos_[i] == recno) return int(i);
  return -1;
}

void CursorGrid::go_row(int row) {
  if (!cursor_ || row < 0 || row >= int(recnos_.size())) return;
  if (cursor_->recno() != recnos_[size_t(row)]) cursor_->go(recnos_[size_t(row)]);
}

void CursorGrid::fill_row(int row) {
  for (int c = 0; c < int(columns_.size()); ++c) {
    const GridColumn& col = columns_[size_t(c)];
    auto* item = new QTableWidgetItem;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (col.kind == GridColumn::check) {
      item->setCheckState(row::number(*cursor_, col.field) != 0 ? Qt::Checked : Qt::Unchecked);
      if (col.editable) f |= Qt::ItemIsUserCheckable;
    } else {
      if (col.kind == GridColumn::text) {
        item->setText(row::text(*cursor_, col.field));
      } else {
        item->setText(shown(col, row::number(*cursor_, col.field)));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      if (col.editable) f |= Qt::ItemIsEditable;
    }
    item->setFlags(f);
    setItem(row, c, item);
  }
}

void CursorGrid::refresh() {
  filling_ = true;
  const uint32_t keep = cursor_ && row::on_row(*cursor_) ? cursor_->recno() : 0;
  recnos_.clear();
  setRowCount(0);
  if (cursor_) {
    for (cursor_->first(); row::on_row(*cursor_); cursor_->next()) {
      recnos_.push_back(cursor_->recno());
      const int r = rowCount();
      setRowCount(r + 1);
      fill_row(r);
    }
    int current = keep ? row_of(keep) : -1;
    if (current < 0 && !recnos_.empty()) current = 0;
    if (current >= 0) {
      cursor_->go(recnos_[size_t(current)]);
      setCurrentCell(current, currentColumn() < 0 ? 0 : currentColumn());
      // The first visible column when the current one is hidden.
      for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c)) {
          if (isColumnHidden(currentColumn())) setCurrentCell(current, c);
          break;
        }
    } else {
      cursor_->first();  // past the end: nothing current
    }
  }
  filling_ = false;
}

void CursorGrid::write_cell(int row, int column, const QString& value) {
  if (!cursor_ || row < 0 || row >= int(recnos_.size())) return;
  const GridColumn& col = columns_[size_t(column)];
  go_row(row);
  if (col.kind == GridColumn::text) {
    row::set_text(*cursor_, col.field, value.trimmed());
  } else {
    long v = digits_value(value);
    const int w = row::width(*cursor_, col.field);
    long max = 1;
    for (int i = 0; i < w; ++i) max *= 10;
    if (v >= max) v = row::number(*cursor_, col.field);  // does not fit: keep
    row::set_number(*cursor_, col.field, v);
  }
  filling_ = true;
  fill_row(row);
  filling_ = false;
  emit cell_written(column);
}

void CursorGrid::on_item_changed(QTableWidgetItem* item) {
  if (filling_ || !item) return;
  const GridColumn& col = columns_[size_t(item->column())];
  if (col.kind != GridColumn::check) return;
  go_row(item->row());
  emit check_toggled(item->column(), item->checkState() == Qt::Checked);
}

void CursorGrid::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState &&
      currentRow() >= 0) {
    go_row(currentRow());
    emit enter_pressed(currentColumn());
    return;
  }
  QTableWidget::keyPressEvent(e);
}

}  // namespace velmo
