// The grid of the expense windows: a table view over the system's one grid
// model (CursorModel) that keeps the view's current row and the cursor's
// current row together. Moving the selection puts the cursor on that row;
// refresh() rereads the rows and selects the row the cursor stands on.
#pragma once

#include <QLineEdit>
#include <QTableView>
#include <vector>

#include "common/ui/table_model.h"

namespace velmo::expense {

// The cell editor of an amount column.
class AmountEdit : public QLineEdit {
  Q_OBJECT
 public:
  AmountEdit(long below, QWidget* parent);
  long value() const { return value_; }
  void set_value(long v);
  // The value the cell holds as it is entered: the first digit typed
  // starts a new value, the next ones shift in.
  void enter_value(long v);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  long below_;
  long value_ = 0;
  bool fresh_ = false;
};

class ExpenseGrid : public QTableView {
  Q_OBJECT

 public:
  // `model` may be a CursorModel of the caller's kind; the grid owns it.
  ExpenseGrid(CursorModel* model, QWidget* parent = nullptr);

  CursorModel* model_of() const { return model_; }
  // Rereads the rows and selects the cursor's row (none when it is on no
  // shown row).
  void refresh();
  int current_row() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
  int row_count() const { return model_->rowCount(); }
  // What a cell shows, without the blanks around it.
  QString cell(int row, int column) const;
  // Selects a row (and column) as a click would, moving the cursor.
  void go_cell(int row, int column = 0);
  // The column takes amounts calculator-style: the first digit typed in a
  // cell just entered starts a new value, each further digit makes the
  // value value x 10 + digit while it stays below `below`; Backspace drops
  // the last digit. The value is written when the cell is left.
  // Cells write straight into the table: editing starts on a double-click
  // or F2 (windows where a double-click picks the row use F2 alone), and
  // text cells keep to their field (input_guard.h).
  void set_amount_column(int column, long below);

 signals:
  // The user moved to another row; the cursor stands on it.
  void row_changed();
  void cell_double_clicked(int column);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  CursorModel* model_;
  bool filling_ = false;
};

}  // namespace velmo::expense
