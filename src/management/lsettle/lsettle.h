// The settlement statement screen `lsettle` ("결산인쇄").
//
// The screen picks one of four period statements (sales or free services
// per designer or per course, each customer's paid amount, each customer's
// bonus balance), a period and, for the customer statements, two bounds,
// and hands the statement to the print program, which previews it. Its
// state and rules live in settle::SettleForm (settle_form.h); the window
// shows that state and forwards the user's actions to it. The print button
// builds and hands over the job (settle_print.h). The screen reads the order
// lines, the visit rows and the customers through cursors of its own and
// saves nothing when it closes. The "~" between the dates is a plain label:
// the statements need no list behind it, so clicking it opens nothing.
//
// The window is centred, stays on top and shows tool tips. Only one is open
// at a time; the main menu holds it in the screen global `lstl`.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "management/lsettle/settle_form.h"
#include "management/lsettle/settle_print.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QToolButton;

namespace velmo::printjob {
class WaitUi;
class ProgramStarter;
}  // namespace velmo::printjob

namespace velmo::settle {
class AmountBox;
}

namespace velmo {

class lsettle : public QWidget {
  Q_OBJECT

 public:
  // `program_folder` holds the print-job files and krinp; `cuser` names the
  // job files. `today` gives the date the screen calls today (tests fix it).
  lsettle(settle::SettleTables tables, QString program_folder, QString cuser, QWidget* parent = nullptr,
          std::function<QDate()> today = {});
  ~lsettle() override;

  const settle::SettleForm& form() const { return form_; }

  // The print button: waits for the workstation's previous job, writes the
  // job and starts krinp. The outcome of the last press.
  void print();
  const printjob::WriteResult& last_result() const { return last_; }

  // Tests put their own wait and start in place (not owned; they must
  // outlive the window). nullptr brings back the real ones.
  void set_print_seams(printjob::WaitUi* wait, printjob::ProgramStarter* starter);
  // Tests look at (and edit) the bonus-balance rows instead of the window.
  void set_review(settle::ReviewRows review) { review_ = std::move(review); }

  // The controls, for tests.
  QRadioButton* report_button(settle::ReportKind kind) const;
  QComboBox* list_box() const { return list_; }
  QComboBox* sales_box() const { return sales_; }
  QRadioButton* period_button(settle::PeriodKind kind) const;
  QDateEdit* from_box() const { return from_; }
  QDateEdit* to_box() const { return to_; }
  QLabel* tilde_label() const { return tilde_; }
  QToolButton* previous_button() const { return previous_; }
  QToolButton* next_button() const { return next_; }
  settle::AmountBox* upper_box() const { return upper_; }
  settle::AmountBox* lower_box() const { return lower_; }
  QLabel* upper_label() const { return upper_label_; }
  QLabel* lower_label() const { return lower_label_; }
  QToolButton* print_button() const { return print_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void show_form();  // the controls after the form

  settle::SettleForm form_;
  settle::SettleTables tables_;
  QString folder_;
  QString cuser_;
  settle::ReviewRows review_;
  std::unique_ptr<printjob::WaitUi> own_wait_;
  std::unique_ptr<printjob::ProgramStarter> own_starter_;
  printjob::WaitUi* wait_ = nullptr;
  printjob::ProgramStarter* starter_ = nullptr;
  printjob::WriteResult last_;
  bool printing_ = false;
  bool placed_ = false;

  QButtonGroup* report_group_;
  std::array<QRadioButton*, 2> report_buttons_{};
  QComboBox* list_;
  QComboBox* sales_;
  QWidget* period_group_;
  std::array<QRadioButton*, 4> period_buttons_{};
  QDateEdit* from_;
  QDateEdit* to_;
  QLabel* tilde_;
  QToolButton* previous_;
  QToolButton* next_;
  settle::AmountBox* upper_;
  settle::AmountBox* lower_;
  QLabel* upper_label_;
  QLabel* lower_label_;
  QToolButton* print_;
};

}  // namespace velmo
