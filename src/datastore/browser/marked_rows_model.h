// The browser's grid model: the system's grid model over the browsed cursor
// (CursorModel, which reads and writes the fields) with one column in front
// of it for the deleted mark, ticked for a marked row; ticking or clearing
// it marks or unmarks that row at once.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "common/ui/table_model.h"
#include "xbase/table.h"

namespace velmo {

class MarkedRowsModel : public QAbstractTableModel {
 public:
  MarkedRowsModel(xbase::Cursor& cursor, std::vector<Column> columns, QObject* parent = nullptr);
  ~MarkedRowsModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  CursorModel& fields() { return *inner_; }
  void refresh() { inner_->refresh(); }
  bool deleted(int row) const;

 private:
  std::unique_ptr<CursorModel> inner_;
  mutable xbase::Cursor reader_;
};

}  // namespace velmo
