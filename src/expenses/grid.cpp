/*
 * Shows a cursor's rows in a table view and edits amounts in it digit by digit. A move of the
 * selection reaches currentChanged, which moves the cursor and then emits row_changed; in the
 * other direction, refresh and the model's reset select the row the cursor stands on. filling_
 * marks that second direction, so that a selection made by the grid itself is not taken for a move
 * by the user. Amounts pass from the model through the delegate into AmountEdit and back as
 * numbers.
 */
#include "expenses/grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>

#include "common/numbers.h"
#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"

namespace velmo::expense {

AmountEdit::AmountEdit(long below, QWidget* parent) : QLineEdit(parent), below_(below) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// value_ is what counts and the text only displays it: the delegate writes back value(), never the
// formatted text.
void AmountEdit::set_value(long v) {
  value_ = v;
  setText(amount_text(double(v)));
}

void AmountEdit::enter_value(long v) {
  set_value(v);
  fresh_ = true;
}

void AmountEdit::keyPressEvent(QKeyEvent* e) {
  const QString t = e->text();
  // Remembered before the flag is cleared, because the digit branch still needs it: in a cell
  // holding 500, typing 7 gives 7, and then 5 gives 75.
  const bool fresh = fresh_;
  if (!t.isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) fresh_ = false;
  if (t.size() == 1 && t[0].isDigit()) {
    const long next = (fresh ? 0 : value_) * 10 + t[0].digitValue();
    // The limit itself is excluded, and a digit that would reach it is dropped: with a limit of
    // 1000, 123 stays 123 when 4 is typed.
    if (next < below_) set_value(next);
    return;
  }
  if (e->key() == Qt::Key_Backspace) {
    // Works on the held value even in a cell just entered: 500 becomes 50.
    set_value(value_ / 10);
    return;
  }
  if (e->key() == Qt::Key_Delete) {
    set_value(0);
    return;
  }
  // Enter, Tab, Esc and moves go to the view; other text is refused.
  if (!t.isEmpty() && t[0].isPrint()) return;
  QLineEdit::keyPressEvent(e);
}

namespace {

class AmountDelegate : public QStyledItemDelegate {
 public:
  AmountDelegate(long below, QObject* parent) : QStyledItemDelegate(parent), below_(below) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return new AmountEdit(below_, parent);
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<AmountEdit*>(editor)->enter_value(long(val(index.data(Qt::EditRole).toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, double(static_cast<AmountEdit*>(editor)->value()), Qt::EditRole);
  }

 private:
  long below_;
};

}  // namespace

void ExpenseGrid::set_amount_column(int column, long below) {
  // The view does not take ownership of a column's delegate; the grid as parent destroys it.
  setItemDelegateForColumn(column, new AmountDelegate(below, this));
}

ExpenseGrid::ExpenseGrid(CursorModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  // setModel does not take ownership, so the parent set here is what ties the model's life to the
  // grid.
  model_->setParent(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setDefaultSectionSize(22);
  verticalHeader()->hide();
  setEditTriggers(kDeliberateEditing);
  setItemDelegate(new GuardedDelegate(this));
  finish_editing_before_reset(this);
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { emit cell_double_clicked(i.column()); });
  // A row another window appended or changed shows up here as well.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    filling_ = true;
    const int r = model_->current_row();
    if (r >= 0) setCurrentIndex(model_->index(r, std::max(0, currentIndex().column())));
    filling_ = false;
  });
}

void ExpenseGrid::refresh() {
  filling_ = true;
  // Taken before the model rereads, since a reset drops the current index; without one the column
  // is -1, hence the lower bound of 0.
  const int col = std::max(0, currentIndex().column());
  model_->refresh();
  const int r = model_->current_row();
  if (r >= 0) {
    setCurrentIndex(model_->index(r, col));
    scrollTo(model_->index(r, col));
  } else {
    // Past the last row (a date after every expense, as today usually is):
    // show the latest rows, where the next entries join.
    setCurrentIndex(QModelIndex());
    scrollToBottom();
  }
  filling_ = false;
}

QString ExpenseGrid::cell(int row, int column) const {
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString().trimmed();
}

void ExpenseGrid::go_cell(int row, int column) {
  if (row < 0 || row >= model_->rowCount()) return;
  setCurrentIndex(model_->index(row, column));
}

void ExpenseGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (filling_ || !current.isValid()) return;
  // A move between columns of one row leaves the cursor alone and emits nothing.
  if (current.row() != previous.row() || !previous.isValid()) {
    // The cursor moves before the signal, so whoever receives row_changed already reads the new
    // row.
    model_->make_current(current.row());
    emit row_changed();
  }
}

}  // namespace velmo::expense
