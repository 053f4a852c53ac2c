// A plain table window over a job table: every field of every row, editable,
// until the user closes it.
//
// The bonus-balance statement shows its rows here before they go to the
// print program; what is changed in a cell is written to the job table at
// once, through the system's grid model (common/ui/table_model.h), and
// printed as changed. run() is modal: it returns when the window is closed.
#pragma once

#include <QDialog>

#include "xbase/table.h"

class QTableView;

namespace velmo {
class CursorModel;
}

namespace velmo::settle {

class JobTableWindow : public QDialog {
  Q_OBJECT

 public:
  // `rows` must outlive the window.
  JobTableWindow(xbase::Cursor& rows, QWidget* parent = nullptr);

  QTableView* view() const { return view_; }
  CursorModel* model() const { return model_; }

 private:
  QTableView* view_;
  CursorModel* model_;
};

// Shows the window over `rows` and returns when the user has closed it.
void show_job_table(xbase::Cursor& rows, QWidget* parent);

}  // namespace velmo::settle
