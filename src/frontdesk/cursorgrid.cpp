/*
 * Shows the rows of a store cursor as a table and keeps the grid's selected row and the cursor's
 * current row together. A selection made by the user passes through the currentRowChanged handler,
 * which moves the cursor and emits row_changed; refresh() and go_row() raise filling_ while they
 * select, so that handler stays quiet. Edits run through the delegate, which picks an editor by
 * column kind, loads it and writes the result to the model. Ticks are not written here but handed
 * on as check_toggled. The delegate and its editors read the grid's own column list, so that list
 * must stay unchanged while the grid lives.
 */
#include "frontdesk/cursorgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include "common/numbers.h"
#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "frontdesk/shiftin.h"

namespace velmo {
namespace {

// Skips whatever is not a digit, so the padded text "    1,500" reads as 1500 and a text without
// digits reads as 0.
long digits_value(const QString& s) {
  long v = 0;
  for (QChar ch : s)
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch.unicode() - '0');
  return v;
}

// The editor of a calculator-style cell.
class ShiftEdit : public QLineEdit {
 public:
  ShiftEdit(const GridColumn& col, QWidget* parent) : QLineEdit(parent), col_(col) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // The value the cell holds as it is entered: the first digit typed
  // replaces it, the next ones shift in.
  void enter_value(long v) {
    show_value(v);
    fresh_ = true;
  }
  // Blanks on the left bring the text up to shown_width: 1500 in an amount column of width 9
  // becomes four blanks and "1,500". The digits thus end at the same place whatever the value,
  // which lets one fixed caret position serve as the trigger for shifting.
  void show_value(long v) {
    const QString s = col_.kind == GridColumn::amount ? format_picture(double(v), "9,999,999")
                                                      : QString::number(v);
    setText(s.trimmed().rightJustified(col_.shift->shown_width, ' '));
    setCursorPosition(col_.shift->caret);
  }
  long value() const { return digits_value(text()); }

 protected:
  // A digit can take three ways: it replaces a fresh value, it shifts in when the caret is at the
  // rule's place, or it goes to QLineEdit as ordinary typing when the caret was moved elsewhere.
  void keyPressEvent(QKeyEvent* e) override {
    const QString t = e->text();
    const bool digit = t.size() == 1 && t[0] >= '0' && t[0] <= '9';
    if (hasSelectedText() && selectedText() == text()) {
      // The cell was just opened (the view selects it all): digits go in
      // from the right, calculator-style.
      deselect();
      setCursorPosition(col_.shift->caret);
    }
    if (digit && fresh_) {
      fresh_ = false;
      // Shifting into 0 instead of value() is what drops the old amount: with 5000 in the cell, a
      // first key 3 starts from 0 and not from 5000.
      show_value(shift_in(*col_.shift, 0, t[0].unicode() - '0'));
      return;
    }
    // Typing or deleting means the user is working on the existing value, so the next digit must
    // no longer replace it. Arrow keys carry no text and leave fresh_ as it is.
    if (!t.isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) fresh_ = false;
    if (digit && cursorPosition() == col_.shift->caret) {
      show_value(shift_in(*col_.shift, value(), t[0].unicode() - '0'));
      return;
    }
    QLineEdit::keyPressEvent(e);
  }

 private:
  const GridColumn& col_;
  bool fresh_ = false;
};

}  // namespace

class CursorGridDelegate : public QStyledItemDelegate {
 public:
  explicit CursorGridDelegate(CursorGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  // The constructor makes one model column for each grid column in the same order, so a model
  // column number indexes columns_ directly.
  const GridColumn& col(const QModelIndex& i) const { return grid_->columns_[size_t(i.column())]; }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    if (col(index).kind != GridColumn::check) {
      QStyledItemDelegate::paint(p, o, index);
      return;
    }
    // The check box instead of the number it stands for.
    QStyleOptionViewItem bg = o;
    // The option is filled first and its text cleared afterwards, so the style still draws
    // background and selection but not the number under the box.
    initStyleOption(&bg, index);
    bg.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &bg, p, o.widget);
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled |
                (index.data(Qt::EditRole).toDouble() != 0 ? QStyle::State_On : QStyle::State_Off);
    const QSize s = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, o.widget).size();
    // The indicator is centred by hand from the size the style reports: one 16 pixels wide starts
    // 8 pixels left of the cell's centre.
    box.rect = QRect(o.rect.center() - QPoint(s.width() / 2, s.height() / 2), s);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, o.widget);
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o,
                        const QModelIndex& index) const override {
    const GridColumn& c = col(index);
    // Without an editor a check-box cell cannot be opened for typing, even through edit_cell().
    if (c.kind == GridColumn::check) return nullptr;
    if (c.shift) return new ShiftEdit(c, parent);
    auto* e = new QLineEdit(parent);
    if (c.kind != GridColumn::text) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    guard_cell_editor(e, index);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const GridColumn& c = col(index);
    const QVariant v = index.data(Qt::EditRole);
    // ShiftEdit has no Q_OBJECT, so only dynamic_cast can tell it from a plain QLineEdit. It must
    // be tested first, because the QLineEdit test below would accept it too.
    if (auto* s = dynamic_cast<ShiftEdit*>(editor)) {
      s->enter_value(long(v.toDouble()));
      // The view selects the whole text after this; the caret belongs at the
      // trigger place.
      QPointer<ShiftEdit> guard(s);
      const int caret = c.shift->caret;
      QTimer::singleShot(0, s, [guard, caret] {
        if (guard) {
          guard->deselect();
          guard->setCursorPosition(caret);
        }
      });
      return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
      e->setText(c.kind == GridColumn::text ? v.toString() : QString::number(long(v.toDouble())));
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) return;
    const GridColumn& c = col(index);
    // An emptied numeric cell is written as 0, since digits_value() finds no digits in it.
    const QVariant value = c.kind == GridColumn::text ? QVariant(e->text().trimmed())
                                                      : QVariant(double(digits_value(e->text())));
    // cell_written is emitted only when the model accepted the value, so listeners can take it
    // that the row has changed.
    if (model->setData(index, value, Qt::EditRole)) emit grid_->cell_written(index.column());
  }

 private:
  CursorGrid* grid_;
};

CursorGrid::CursorGrid(xbase::Cursor* cursor, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), cursor_(cursor), columns_(std::move(columns)) {
  std::vector<Column> model_columns;
  for (const GridColumn& g : columns_) {
    Column c;
    c.field = g.field;
    c.header = g.header;
    c.picture = g.kind == GridColumn::amount ? QStringLiteral("9,999,999") : QString();
    // Check-box columns are read-only for the model even when the grid calls them editable; there
    // the flag decides whether a click emits check_toggled.
    c.editable = g.editable && g.kind != GridColumn::check;
    c.korean_input = g.korean_input;
    if (g.kind == GridColumn::check) c.alignment = Qt::AlignCenter;
    model_columns.push_back(c);
  }
  model_ = new CursorModel(*cursor_, std::move(model_columns), this);
  setModel(model_);
  // Widths and hiding are set after setModel(), because the header has no sections to apply them
  // to before that.
  for (int i = 0; i < int(columns_.size()); ++i) {
    setColumnWidth(i, columns_[size_t(i)].width);
    setColumnHidden(i, columns_[size_t(i)].hidden);
  }
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setHighlightSections(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells write straight into the table: editing starts on a double-click
  // or F2, never on a key typed while the grid merely has the focus.
  setEditTriggers(kDeliberateEditing);
  setItemDelegate(new CursorGridDelegate(this));
  setAlternatingRowColors(true);
  setWordWrap(false);

  // Has to come after setModel(), which gives the view a new selection model; a connection made
  // earlier would hang on the old one.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            if (filling_ || !now.isValid()) return;
            model_->make_current(now.row());
            emit row_changed();
          });
  // After another model over the same table wrote a change, this one reread
  // its rows: show the cursor's row as current again.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (filling_) return;
    const int r = model_->current_row();
    if (r >= 0) {
      filling_ = true;
      setCurrentIndex(model_->index(r, currentColumn() < 0 ? 0 : currentColumn()));
      filling_ = false;
    }
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    // A click on the row already selected raises no currentRowChanged, so the cursor is placed
    // here as well, before the signals go out.
    model_->make_current(i.row());
    const GridColumn& c = columns_[size_t(i.column())];
    if (c.kind == GridColumn::check && c.editable)
      emit check_toggled(i.column(), !checked(i.row(), i.column()));
    emit cell_clicked(i.column());
  });
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    model_->make_current(i.row());
    emit cell_double_clicked(i.column());
  });
}

void CursorGrid::refresh() {
  filling_ = true;
  // Remembered before the model rereads, since a model reset clears the view's current index and
  // the column with it.
  const int col = currentColumn();
  model_->refresh();
  int r = model_->current_row();
  // The cursor's row is not among the rows shown, so the cursor is moved to the first one. An
  // empty grid skips this and just loses its selection.
  if (r < 0 && model_->rowCount() > 0) {
    r = 0;
    model_->make_current(0);
  }
  if (r >= 0) {
    int c = col < 0 ? 0 : col;
    // The first visible column when the remembered one is hidden.
    for (int i = 0; isColumnHidden(c) && i < model_->columnCount(); ++i) c = i;
    setCurrentIndex(model_->index(r, c));
  } else {
    clearSelection();
  }
  filling_ = false;
}

void CursorGrid::go_row(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // The cursor is moved explicitly because filling_ keeps the selection handler from doing it,
  // which also means that row_changed is not emitted.
  model_->make_current(row);
  filling_ = true;
  setCurrentIndex(model_->index(row, currentColumn() < 0 ? 0 : currentColumn()));
  filling_ = false;
}

// Unlike go_row(), this leaves filling_ alone: a change of row moves the cursor and emits
// row_changed as if the user had done it.
void CursorGrid::setCurrentCell(int row, int column) {
  setCurrentIndex(model_->index(row, column));
}

QString CursorGrid::text(int row, int column) const {
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString().trimmed();
}

bool CursorGrid::checked(int row, int column) const {
  return model_->data(model_->index(row, column), Qt::EditRole).toDouble() != 0;
}

QRect CursorGrid::cell_rect(int row, int column) const {
  return visualRect(model_->index(row, column));
}

void CursorGrid::edit_cell(int row, int column) {
  // Selecting first puts the cursor on the row about to be edited.
  setCurrentCell(row, column);
  edit(model_->index(row, column));
}

void CursorGrid::keyPressEvent(QKeyEvent* e) {
  // Enter is kept from the view only while no cell is being edited and a row is current; otherwise
  // the key takes its normal course.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState &&
      currentRow() >= 0) {
    model_->make_current(currentRow());
    emit enter_pressed(currentColumn());
    return;
  }
  QTableView::keyPressEvent(e);
}

}  // namespace velmo
