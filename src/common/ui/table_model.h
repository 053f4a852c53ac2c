// The one grid model of the system: the rows of a table-store cursor.
//
// Every grid of both programs shows a cursor through a CursorModel with a
// list of column descriptors (field, header, picture, editable, alignment,
// Korean input). The model does all formatting: text fields are CP949 bytes
// turned into QString with their padding blanks dropped; number fields are
// shown with the column's picture ("@Z 9,999,999") or, without one, with the
// field's decimals. Windows never format cells themselves.
//
// Rows: the rows the cursor sees, in its order and through its filter, read
// when the model is made and at each refresh(). The cursor's own current row
// is left where it was; make_current() moves it to a grid row, which is how
// a grid selection becomes the shared cursor's current row. Cells are read
// through a second cursor of the model's own, so painting never moves the
// shared one.
//
// Cell editors keep to the column's field (input_guard.h): the model gives
// each editable text or memo column's rule under TextRuleRole.
//
// Edits (setData) write through to the table at once: text is encoded and
// cut to the field's width without splitting a syllable, numbers are rounded
// to the field's decimals; a number that does not fit its field is refused
// and the table stays as it was (write_failed says why). After an edit every
// other model over the same table reads its rows again; code that changes a
// table behind the models' backs calls notify_table_changed() so grids
// follow. Changes made by other workstations are seen at the next refresh().
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace velmo {

struct Column {
  std::string field;          // name of the table's field (any case)
  QString header;             // column title
  QString picture;            // number picture; ignored for text fields
  bool editable = false;
  Qt::Alignment alignment{};  // none: numbers right, the rest left
  bool korean_input = false;  // the cell editor should start in Korean input
  bool no_leading_blanks = false;  // names and other sort keys (input_guard.h)
};

class CursorModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Role {
    RecnoRole = Qt::UserRole + 1,  // the row's record number (uint)
    RawRole,                       // the field as stored (QByteArray)
    KoreanInputRole,               // bool: Column::korean_input
    TextRuleRole,                  // TextRule of an editable text or memo column (input_guard.h)
  };

  // The cursor must outlive the model.
  CursorModel(xbase::Cursor& cursor, std::vector<Column> columns, QObject* parent = nullptr);
  ~CursorModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Reads the rows again in the cursor's current order and filter.
  void refresh();

  uint32_t recno(int row) const;     // 0 outside the rows
  int row_of(uint32_t recno) const;  // -1 when the row is not shown
  // Puts the cursor on the grid row. False for a row outside the grid or
  // when the store refused.
  bool make_current(int row);
  // The grid row the cursor stands on, -1 when it is on none of them.
  int current_row() const;

  const std::vector<Column>& columns() const { return columns_; }
  // The outcome of the last read or write of the store.
  const xbase::Status& last_status() const { return status_; }

 signals:
  // An edit the table refused (a number too wide for its field, a read-only
  // table, an I/O error); the text is Korean, the store's detail on a line
  // of its own below.
  void write_failed(const QString& message);

 private:
  const std::vector<QVariant>& row_values(int row) const;
  QVariant display(const Column& c, int field, const QVariant& value) const;
  friend void notify_table_changed(const std::string& table_path, const QObject* source);

  xbase::Cursor& cursor_;
  mutable xbase::Cursor reader_;
  std::vector<Column> columns_;
  std::vector<int> field_of_column_;  // index into the table's fields, -1 when missing
  std::vector<uint32_t> recnos_;
  mutable int cached_row_ = -1;
  mutable std::vector<QVariant> cached_;  // per column: QString or double
  mutable std::vector<QByteArray> cached_raw_;
  mutable xbase::Status status_;
};

// Tells every model over the table at `table_path` (as Table::path() gives
// it) that its rows changed. `source` (a model that already shows the
// change) is passed over.
void notify_table_changed(const std::string& table_path, const QObject* source = nullptr);

}  // namespace velmo
