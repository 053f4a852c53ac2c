// The work-time settlement `lwtime2` ("근무정산"): the staff records and
// their pay.
//
// The staff list (editable staff number and name) and one box per staff
// field show the member current in `worker`; every box writes its field as
// it is typed (no save step). Leaving the name, staff-number or
// resident-number box with a changed value, when the value before was not
// blank, asks whether to keep the change; Cancel writes the old value back.
// The pay list shows the member's pay records. "지급" pays the current
// member up to the until date on the pay date, "모두지급" pays every member,
// "삭제" deletes the current pay record (its shifts become unpaid again) and
// "등록" adds a member; the rules are those of attend::Pay. Every question is
// an OK/Cancel box titled "krin".
//
// The window opens at the position the attendance clock saved (`config` row
// "lwkr"), centred without one, and saves no position of its own. The main
// menu holds it in the screen global `lwkr`.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "management/attendance/lwtime1.h"
#include "management/attendance/pay.h"
#include "management/attendance/staff_tables.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace velmo {

class CursorModel;

// The communication window opened by the phone button: a list of the staff
// members' telephone numbers in its grid `grid1`.
class tmw : public QWidget {
  Q_OBJECT

 public:
  tmw(xbase::Cursor& worker, QWidget* parent = nullptr);
  QTableView* grid1() const { return grid1_; }

 private:
  std::optional<xbase::Cursor> cursor_;
  QTableView* grid1_;
};

class lwtime2 : public QWidget {
  Q_OBJECT

 public:
  // `tables` must have its four tables open; the window owns them from now
  // on. `program_dir` holds the deletion log. `now` gives the present time
  // (tests fix it); the date boxes start on its date.
  lwtime2(std::unique_ptr<attend::StaffTables> tables, QString cuser, settings::ConfigRows& rows,
          QWidget* parent = nullptr, std::function<QDateTime()> now = {});
  ~lwtime2() override;

  void set_error_handler(StoreErrorHandler h) { on_error_ = std::move(h); }

  // The buttons.
  void pay();
  void pay_all();
  void delete_pay();
  void add_member();
  void open_phone();

  attend::StaffTables& tables() { return *tables_; }
  QString until_text() const;
  QString paydate_text() const;

  // The controls, for tests. box() by field name (code2, name, tel, code3,
  // adress, depart, date1, date2, payrate); the remarks box is memo_box().
  QLineEdit* box(const std::string& field) const;
  QPlainTextEdit* memo_box() const { return memo_; }
  QTableView* staff_list() const { return staff_; }
  QTableView* pay_list() const { return pays_; }
  QDateEdit* until_box() const { return until_; }
  QDateEdit* paydate_box() const { return paydate_; }
  QPushButton* pay_button() const { return pay_; }
  QPushButton* delete_button() const { return delete_; }
  QPushButton* pay_all_button() const { return pay_all_; }
  QPushButton* add_button() const { return add_; }
  QToolButton* phone_button() const { return phone_; }
  tmw* phone_window() const { return phone_window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Box {
    std::string field;
    QString label;
    QLineEdit* edit = nullptr;
    bool asks = false;  // the change question on leaving
    QString remembered;
    uint32_t remembered_row = 0;  // the member the remembered value is of
  };

  void show_member();  // boxes and pay records of the member current in worker
  void write_box(Box& b);
  void leave_box(Box& b);
  void write_memo();
  void select_staff_row();
  void after_change();  // the grids follow a change of the tables
  QString member_name() const;
  void report(const xbase::Status& s, const char* method, int line);

  std::unique_ptr<attend::StaffTables> tables_;
  QString cuser_;
  settings::ConfigRows& rows_;
  std::function<QDateTime()> now_;
  StoreErrorHandler on_error_;
  std::optional<attend::Pay> pay_rules_;
  std::optional<xbase::Cursor> pay_cursor_;  // preport of the current member
  std::string shown_code1_;
  bool showing_ = false;

  std::vector<Box> boxes_;
  CursorModel* staff_model_ = nullptr;
  CursorModel* pay_model_ = nullptr;
  QTableView* staff_;
  QPlainTextEdit* memo_;
  int memo_small_ = 0;
  int memo_large_ = 0;
  QTableView* pays_;
  QDateEdit* until_;
  QDateEdit* paydate_;
  QPushButton* pay_;
  QPushButton* delete_;
  QPushButton* pay_all_;
  QPushButton* add_;
  QToolButton* phone_;
  QPointer<tmw> phone_window_;
};

}  // namespace velmo
