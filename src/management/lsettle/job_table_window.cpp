/*
 * Builds a modal grid over an open cursor and runs it until the user closes it. The columns come
 * from the table's own field list, so a table of another layout needs no change here. The model
 * works on the caller's cursor, which is why that cursor must outlive the window.
 */
#include "job_table_window.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "common/ui/table_model.h"

namespace velmo::settle {

namespace {
std::vector<Column> all_fields(const xbase::Table& table) {
  std::vector<Column> columns;
  for (const xbase::Field& f : table.fields()) {
    Column c;
    c.field = f.name;
    c.header = QString::fromStdString(f.name).toLower();
    c.editable = true;
    // In xBase tables 'C' is the character type, so a numeric or date field does not get the
    // Korean input flag.
    c.korean_input = f.type == 'C';
    columns.push_back(std::move(c));
  }
  return columns;
}
}  // namespace

JobTableWindow::JobTableWindow(xbase::Cursor& rows, QWidget* parent) : QDialog(parent) {
  setObjectName("job_table_window");
  // Titled like a browse window: the table's name.
  setWindowTitle(QFileInfo(QString::fromStdString(rows.table().path())).completeBaseName().toUpper());
  setModal(true);
  model_ = new CursorModel(rows, all_fields(rows.table()), this);
  view_ = new QTableView(this);
  view_->setModel(model_);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->setSelectionBehavior(QAbstractItemView::SelectItems);
  view_->setEditTriggers(kDeliberateEditing);
  // A view does not take ownership of its delegate; the parent given here is what deletes it.
  view_->setItemDelegate(new GuardedDelegate(view_));
  view_->resizeColumnsToContents();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view_);
  resize(560, 420);
}

void show_job_table(xbase::Cursor& rows, QWidget* parent) {
  // exec() blocks, so the window on the stack is gone before the caller can let go of `rows`.
  JobTableWindow window(rows, parent);
  window.exec();
}

}  // namespace velmo::settle
