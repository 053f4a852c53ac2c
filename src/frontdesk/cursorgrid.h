// A grid over a store cursor for the front-desk windows: a view over the
// system's one grid model (CursorModel) with what these windows add to it.
//
// The grid shows the rows the cursor sees (its order and filter) and keeps
// the cursor's current row selected; a click or a key that moves the
// selection puts the cursor on that row, so other windows reading the cursor
// see what the grid shows as current. Edited cells are written through the
// model at once. Besides the model's columns the grid knows two kinds of its
// own: check-box columns (the "Sv" box of the order lines), whose ticks it
// hands to the window instead of writing them, and numeric columns with a
// ShiftRule, which take digits calculator-style.
#pragma once

#include <QTableView>
#include <string>
#include <vector>

#include "common/ui/cell_editing.h"
#include "common/ui/table_model.h"
#include "xbase/table.h"

namespace velmo {

struct ShiftRule;

struct GridColumn {
  enum Kind { text, amount, number, check };
  QString header;
  std::string field;
  Kind kind = text;
  bool editable = false;
  int width = 80;                    // pixels
  const ShiftRule* shift = nullptr;  // calculator-style digit entry
  bool hidden = false;
  bool korean_input = false;
};

class CursorGrid : public QTableView {
  Q_OBJECT

 public:
  CursorGrid(xbase::Cursor* cursor, std::vector<GridColumn> columns, QWidget* parent = nullptr);

  xbase::Cursor* cursor() const { return cursor_; }
  CursorModel* model_of() const { return model_; }
  const std::vector<GridColumn>& columns() const { return columns_; }

  // Rereads the rows; the cursor's current row stays current (the first row
  // when it is not among them).
  void refresh();
  int row_of(uint32_t recno) const { return model_->row_of(recno); }
  // Puts the cursor on the grid's row `row` and selects it.
  void go_row(int row);

  int rowCount() const { return model_->rowCount(); }
  int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
  int currentColumn() const { return currentIndex().isValid() ? currentIndex().column() : -1; }
  void setCurrentCell(int row, int column);
  // What a cell shows, and whether a check-box cell is ticked.
  QString text(int row, int column) const;
  bool checked(int row, int column) const;
  QRect cell_rect(int row, int column) const;
  // Opens the editor of a cell (as F2 does).
  void edit_cell(int row, int column);

 signals:
  // The user moved to another row (the cursor stands on it).
  void row_changed();
  // A cell was clicked (after the cursor moved to its row).
  void cell_clicked(int column);
  void cell_double_clicked(int column);
  // Enter pressed on a cell that is not being edited.
  void enter_pressed(int column);
  // A check-box cell was clicked: the tick the user asks for.
  void check_toggled(int column, bool checked);
  // A cell's new value was written to the row.
  void cell_written(int column);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class CursorGridDelegate;

  xbase::Cursor* cursor_;
  std::vector<GridColumn> columns_;
  CursorModel* model_;
  bool filling_ = false;
};

}  // namespace velmo
