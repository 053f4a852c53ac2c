// "보너스 점검": runs the bonus ledger audit over the program folder and
// lists what it finds (datastore/bonuscheck/bonuscheck.h). It changes
// nothing; a double-click (or Enter) on a row hands that customer to the
// main screen through `open_customer`.
#pragma once

#include <QDialog>
#include <functional>

#include "datastore/bonuscheck/bonuscheck.h"

class QTableWidget;
class QLabel;

namespace velmo {

class BonusCheckWindow : public QDialog {
  Q_OBJECT
 public:
  // open_customer(id1, id2) loads the customer on the main screen.
  BonusCheckWindow(QString program_dir, QString today, std::function<void(const QString&, const QString&)> open_customer,
                   QWidget* parent = nullptr);

  // Runs the audit and fills the list; false when the tables cannot be read.
  bool refresh();
  const bonuscheck::Result& result() const { return result_; }
  QTableWidget* list() const { return list_; }
  void open_row(int row);

 private:
  QString dir_, today_;
  std::function<void(const QString&, const QString&)> open_customer_;
  bonuscheck::Result result_;
  QTableWidget* list_ = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace velmo
