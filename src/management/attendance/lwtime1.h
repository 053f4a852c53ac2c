// The attendance clock `lwtime1` ("출퇴근"): staff members clock in and out.
//
// A member is picked by typing or scanning a code into the code box ("카드"
// mode: Enter searches the staff number, then the name, and clocks the
// member found) or from the staff list ("선택" mode: double-click, Enter or
// the clock button). The chosen action "출근" or "퇴근" is applied by the
// rules of attend::Clock; refused actions leave the records as they were and
// show nothing. The record list shows the current member's clock records,
// positioned on the latest; its column headers carry the colours of the
// actions, and a click into the "출근" or "퇴근" column chooses that action.
// The caption shows the time, renewed every second. Beside the clock the
// day's memo (`daymemo`) is kept, written when its box is left and when the
// window closes.
//
// The window opens at the position of its `config` row "lwkr" (centred
// without one) and writes the row when it closes. Only one is open at a time;
// the main menu holds it in the screen global `lwkr`.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "management/attendance/clock.h"
#include "management/attendance/day_memo.h"
#include "management/attendance/staff_tables.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableView;
class QTimer;
class QToolButton;
class QFrame;

namespace velmo {

class CursorModel;

namespace settings {
class ConfigRows;
}

// Reports a refused store call: the status, the method and the line.
using StoreErrorHandler = std::function<void(const xbase::Status&, const char*, int)>;

class lwtime1 : public QWidget {
  Q_OBJECT

 public:
  // `tables` must have its four tables open; the window owns them from now
  // on. `now` gives the present time (tests fix it).
  lwtime1(std::unique_ptr<attend::StaffTables> tables, QString cuser, settings::ConfigRows& rows,
          QWidget* parent = nullptr, std::function<QDateTime()> now = {});
  ~lwtime1() override;

  void set_error_handler(StoreErrorHandler h) { on_error_ = std::move(h); }

  attend::Action action() const;
  void set_action(attend::Action a);
  bool card_mode() const;
  void set_card_mode(bool card);

  // Enter in the code box.
  void search();
  // The clock action for the current member.
  void clock_action();
  // Renews the caption.
  void tick();

  attend::StaffTables& tables() { return *tables_; }
  QLineEdit* code_box() const { return code_; }
  QTableView* staff_list() const { return staff_; }
  QTableView* record_list() const { return records_; }
  QLineEdit* name_box() const { return name_; }
  QToolButton* clock_button() const { return clock_button_; }
  QPlainTextEdit* memo_box() const { return memo_; }
  QFrame* action_group() const { return action_frame_; }
  QRadioButton* action_button(attend::Action a) const;
  QRadioButton* mode_button(bool card) const;
  QTimer* caption_timer() const { return timer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_member();   // name and records of the member current in worker
  void select_staff_row();
  void save_memo();
  void report(const xbase::Status& s, const char* method, int line);
  QString now_text() const;

  std::unique_ptr<attend::StaffTables> tables_;
  QString cuser_;
  settings::ConfigRows& rows_;
  std::function<QDateTime()> now_;
  StoreErrorHandler on_error_;
  std::optional<attend::Clock> clock_;
  std::optional<attend::DayMemo> day_memo_;
  std::optional<xbase::Cursor> record_cursor_;  // worktime of the current member
  std::string shown_code1_;
  QString memo_date_;

  CursorModel* staff_model_ = nullptr;
  CursorModel* record_model_ = nullptr;
  QButtonGroup* actions_;
  QButtonGroup* modes_;
  QFrame* action_frame_;
  QLineEdit* code_;
  QTableView* staff_;
  QToolButton* clock_button_;
  QLineEdit* name_;
  QTableView* records_;
  QPlainTextEdit* memo_;
  QTimer* timer_;
  bool closing_ = false;
};

// The header colours of the record list: "출근", "퇴근", "근무시간".
QColor clock_in_colour();
QColor clock_out_colour();
QColor worked_colour();

}  // namespace velmo
