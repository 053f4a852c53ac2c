// A grid over a store cursor: the rows the cursor sees (its order and
// filter), one column per descriptor, the cursor's current row selected.
//
// The grid reads the rows afresh on refresh(); a click or a key that moves
// the selection puts the cursor on that row, so other windows reading the
// cursor see what the grid shows as current. Edited cells are written to the
// row at once (text cut to the field's width in CP949, numbers as typed);
// numeric columns with a ShiftRule take digits calculator-style.
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>
#include <string>
#include <vector>

#include "datastore/table.h"

namespace velmo {

struct ShiftRule;

struct GridColumn {
  enum Kind { text, amount, number, check };
  QString header;
  std::string field;
  Kind kind = text;
  bool editable = false;
  int width = 80;                     // pixels
  const ShiftRule* shift = nullptr;   // calculator-style digit entry
  bool hidden = false;
};

class CursorGrid : public QTableWidget {
  Q_OBJECT

 public:
  CursorGrid(xb::Cursor* cursor, std::vector<GridColumn> columns, QWidget* parent = nullptr);

  void set_cursor(xb::Cursor* cursor) { cursor_ = cursor; }
  xb::Cursor* cursor() const { return cursor_; }
  const std::vector<GridColumn>& columns() const { return columns_; }
  // Rereads the rows; the cursor's current row stays current (the first row
  // when it is not among them).
  void refresh();
  // Row of the grid showing record `recno`, -1 when none.
  int row_of(uint32_t recno) const;
  // Puts the cursor on the grid's row `row`.
  void go_row(int row);

 signals:
  // The user moved to another row (the cursor stands on it).
  void row_changed();
  // A cell was clicked (after the cursor moved to its row).
  void cell_clicked(int column);
  // Enter pressed on a cell that is not being edited.
  void enter_pressed(int column);
  // A check-box cell was ticked or unticked by the user.
  void check_toggled(int column, bool checked);
  // A cell's new value was written to the row.
  void cell_written(int column);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend class CursorGridDelegate;
  void fill_row(int row);
  void write_cell(int row, int column, const QString& value);
  void on_item_changed(QTableWidgetItem* item);

  xb::Cursor* cursor_;
  std::vector<GridColumn> columns_;
  std::vector<uint32_t> recnos_;
  bool filling_ = false;
};

}  // namespace velmo
