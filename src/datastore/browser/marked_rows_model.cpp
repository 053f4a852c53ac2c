/*
 * Puts a tick column for the deleted mark in front of a CursorModel. Rows are the same in both
 * models, while column n here is column n - 1 there; column 0 is answered here and the rest is
 * passed on. Marks are read and written through reader_, a second cursor on the same table, so
 * painting them does not move the browsed cursor.
 */
#include "datastore/browser/marked_rows_model.h"

namespace velmo {

MarkedRowsModel::MarkedRowsModel(xbase::Cursor& cursor, std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent),
      inner_(std::make_unique<CursorModel>(cursor, std::move(columns))),
      reader_(cursor.table_ptr()) {
  // Both halves of a reset are passed on, so the view drops its indexes before the rows change.
  connect(inner_.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(inner_.get(), &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
  connect(inner_.get(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            // The range is widened to column 0 so that the tick is redrawn too: inner column 2
            // alone becomes columns 0 to 3.
            emit dataChanged(index(from.row(), 0), index(to.row(), to.column() + 1));
          });
}

MarkedRowsModel::~MarkedRowsModel() = default;

int MarkedRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : inner_->rowCount(); }

int MarkedRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : inner_->columnCount() + 1;
}

// A row without a record number, or one reader_ cannot reach, counts as unmarked.
bool MarkedRowsModel::deleted(int row) const {
  const uint32_t r = inner_->recno(row);
  return r != 0 && reader_.go(r).ok() && reader_.deleted();
}

QVariant MarkedRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return deleted(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == CursorModel::RecnoRole) return uint(inner_->recno(index.row()));
    return {};
  }
  return inner_->data(inner_->index(index.row(), index.column() - 1), role);
}

// Row headers come from the base class, which numbers them from 1.
QVariant MarkedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && section == 0) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  if (orientation == Qt::Horizontal) return inner_->headerData(section - 1, orientation, role);
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MarkedRowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.column() == 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  return inner_->flags(inner_->index(index.row(), index.column() - 1));
}

bool MarkedRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  if (index.column() == 0) {
    if (role != Qt::CheckStateRole) return false;
    const uint32_t r = inner_->recno(index.row());
    if (r == 0 || !reader_.go(r).ok()) return false;
    const bool mark = value.toInt() == Qt::Checked;
    // A mark already in the wanted state is a success without a write.
    if (mark == reader_.deleted()) return true;
    if (!(mark ? reader_.mark_deleted() : reader_.recall()).ok()) return false;
    emit dataChanged(index, index);
    return true;
  }
  return inner_->setData(inner_->index(index.row(), index.column() - 1), value, role);
}

}  // namespace velmo
