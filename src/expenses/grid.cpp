#include "expenses/grid.h"

#include <QHeaderView>

namespace velmo::expense {

ExpenseGrid::ExpenseGrid(CursorModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  model_->setParent(this);
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->setDefaultSectionSize(22);
  verticalHeader()->hide();
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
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
  const int col = std::max(0, currentIndex().column());
  model_->refresh();
  const int r = model_->current_row();
  if (r >= 0) {
    setCurrentIndex(model_->index(r, col));
    scrollTo(model_->index(r, col));
  } else {
    setCurrentIndex(QModelIndex());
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
  if (current.row() != previous.row() || !previous.isValid()) {
    model_->make_current(current.row());
    emit row_changed();
  }
}

}  // namespace velmo::expense
