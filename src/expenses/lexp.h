// The expense windows.
//
//   lexp1  "일간경비지출"  the daily expense ledger; opens the others
//   lexp0  "기초자료"      the categories with amounts and schedules
//   lexp2  "경비지출계획"  the plan, and the rebuild of a year's plan
//   lexp3  "지난지출자료"  earlier expenses to copy into today's ledger
//   lexp4  "인쇄하기"      plan against spending over a period, and its print
//   lexpt  "내역분류"      the category tree
//
// Each exists at most once, held in its screen global (oexp0 .. oexp4,
// oexpt), and is destroyed when it closes. The windows share the expense
// views (views.h), which the daily window opens; rows reach the ledger only
// through "<< 선택" in the base-data, plan and past-data windows (under the
// daily window's date) and through the daily window's copy. Every rule that
// changes a table is in the plain classes (category_tree.h, ledger.h,
// schedule.h, report.h); these windows show their state and forward the
// user's actions. Each window remembers its place on the workstation (rows
// "lexp0" .. "lexp4" of `config`) and its last choices in config.ini
// ("lexp0" .. "lexp3") or krin.ini ("lexp4").
#pragma once

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "xbase/table.h"
#include "expenses/category_tree.h"
#include "expenses/report.h"
#include "expenses/schedule.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmo::printjob {
class WaitUi;
class ProgramStarter;
}  // namespace velmo::printjob

namespace velmo {

// What the expense windows need from the run: the program folder, the
// workstation ID, today, and where a refused store call is reported.
struct ExpenseContext {
  QString program_dir;
  QString cuser;
  std::function<QDate()> today = [] { return QDate::currentDate(); };
  std::function<void(const xbase::Status&, const char* method, int line)> error;
};
ExpenseContext& expense_context();

namespace expense {
class ExpenseGrid;
}

// A window that can open the category tree ("exp0", "exp2", "exp3").
// What the base-data, plan and past-data windows share: a grid over a view
// that the category tree can narrow, a date picker, the "분류" button that
// opens the tree, and the "전체" / "항목별" choice.
class ExpenseTreeUser : public QWidget {
  Q_OBJECT
 public:
  // The tree has put the categories' view on the clicked category.
  virtual void tree_clicked() = 0;

  const QString& date_text() const { return date_text_; }
  expense::ExpenseGrid* grid() const { return grid_; }
  QToolButton* tree_button() const { return tree_button_; }
  QRadioButton* all_button() const { return all_; }
  QRadioButton* by_item_button() const { return by_item_; }

  void show_all();      // "전체": every row, no tree
  void show_by_item();  // "항목별": the tree narrows the rows

 protected:
  // `kind` names the window to the tree ("exp0", "exp2", "exp3").
  ExpenseTreeUser(QString kind, QWidget* parent);
  // The view the grid shows and the tree narrows.
  virtual xbase::Cursor& tree_view() = 0;
  // Makes the "분류" button and the "전체" / "항목별" choice, and connects
  // them; called where the window lays out its controls.
  void make_category_choice();

  expense::ExpenseGrid* grid_ = nullptr;
  QDateEdit* date_ = nullptr;
  QToolButton* tree_button_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* by_item_ = nullptr;
  QString date_text_;
  bool setting_ = false;

 private:
  QString kind_;
};

// Opens the daily window, or shows the one held in oexp1 ("경비지출").
void open_daily_expense();

class lexpt : public QWidget {
  Q_OBJECT
 public:
  explicit lexpt(QWidget* parent = nullptr);
  ~lexpt() override;

  // Shows the tree for `opener` ("exp0", "exp2", "exp3"), creating it
  // in oexpt when there is none (an existing one is not reloaded).
  static lexpt* open_for(ExpenseTreeUser* opener, const QString& who);
  // Closes the tree (oexpt) when `who` is empty or the tree serves `who`.
  static void release_for(const QString& who = {});

  const QString& opener_kind() const { return who_; }
  expense::CategoryTree& tree() { return *tree_; }
  QTreeWidget* tree_view() const { return view_; }
  QPushButton* main_button() const { return add_main_; }
  QPushButton* sub_button() const { return add_sub_; }
  QPushButton* delete_button() const { return delete_; }
  // The selected node's key ("12_"), empty without one.
  QString selected_key() const;

  // The commands.
  void add_main();
  void add_sub();
  void delete_node();
  void click_node(QTreeWidgetItem* item);
  // A finished label edit (QTreeWidget::itemChanged).
  void label_edited(QTreeWidgetItem* item);

 private:
  void fill();
  QTreeWidgetItem* item_of(int node) const;
  int node_of(const QTreeWidgetItem* item) const;

  std::unique_ptr<expense::CategoryTree> tree_;
  QTreeWidget* view_ = nullptr;
  QPushButton* add_main_ = nullptr;
  QPushButton* add_sub_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPointer<ExpenseTreeUser> opener_;
  QString who_;
  bool filling_ = false;
};

class lexp1 : public QWidget {
  Q_OBJECT
 public:
  explicit lexp1(QWidget* parent = nullptr);
  ~lexp1() override;

  // The window's date as yyyy.mm.dd.
  const QString& date_text() const { return date_text_; }
  void set_date(const QDate& d);  // as a change of the picker
  expense::ExpenseGrid* grid() const { return grid_; }
  QDateEdit* date_box() const { return date_; }
  QComboBox* companion_box() const { return companion_; }
  QRadioButton* all_button() const { return all_; }
  QRadioButton* by_item_button() const { return by_item_; }

  void delete_row();
  void copy_row();
  void open_companion();  // "..."
  void show_all();        // "전체"
  void show_by_item();    // "항목별"
  void open_report();     // print button
  // After a "<< 선택" of another window: the new row shown and focused.
  void show_new_row();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void date_changed();
  QString choices() const;

  expense::ExpenseGrid* grid_ = nullptr;
  QDateEdit* date_ = nullptr;
  QComboBox* companion_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* by_item_ = nullptr;
  QString date_text_;
  bool setting_ = false;
};

class lexp3 : public ExpenseTreeUser {
  Q_OBJECT
 public:
  explicit lexp3(QWidget* parent = nullptr);
  ~lexp3() override;

  void set_date(const QDate& d);

  void select();  // "<< 선택"
  void tree_clicked() override;

 protected:
  xbase::Cursor& tree_view() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void date_changed();

};

class lexp0 : public ExpenseTreeUser {
  Q_OBJECT
 public:
  explicit lexp0(QWidget* parent = nullptr);
  ~lexp0() override;

  // The date text "MM.DD." + weekday name.
  // Set by the daily window: picker and date text, no row rewritten.
  void set_date(const QDate& d);
  // A change of the picker by the user: rewrites the current row's
  // schedule unless the option is "수시".
  void user_date(const QDate& d);
  QRadioButton* schedule_button(expense::Schedule s) const;
  // 0 none, else the checked schedule option.
  int schedule_choice() const;

  void choose_schedule(expense::Schedule s);  // the user's choice
  void delete_row();
  void add_row();
  void select();
  void tree_clicked() override;

 protected:
  xbase::Cursor& tree_view() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void follow_row();

  QButtonGroup* schedule_ = nullptr;
};

class lexp2 : public ExpenseTreeUser {
  Q_OBJECT
 public:
  explicit lexp2(QWidget* parent = nullptr);
  ~lexp2() override;

  void set_date(const QDate& d);

  void delete_row();
  void copy_row();
  void select();
  void rebuild();  // "새로작성"
  void tree_clicked() override;

 protected:
  xbase::Cursor& tree_view() override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void date_changed();

  QComboBox* companion_ = nullptr;
};

class lexp4 : public QWidget {
  Q_OBJECT
 public:
  explicit lexp4(QWidget* parent = nullptr);
  ~lexp4() override;

  const expense::Period& period() const { return period_; }
  expense::ExpenseReport& report() { return *report_; }
  expense::ExpenseGrid* grid() const { return grid_; }
  QDateEdit* from_box() const { return from_; }
  QDateEdit* to_box() const { return to_; }
  QCheckBox* sub_box() const { return sub_; }
  QCheckBox* detail_box() const { return detail_; }
  QCheckBox* plan_box() const { return plan_; }
  QLabel* tilde_label() const { return tilde_; }

  void user_from(const QDate& d);
  void user_to(const QDate& d);
  void previous_year();
  void next_year();
  void previous_month();
  void next_month();
  // Preview or print: the job through the print program. The outcome of
  // the last one.
  void print(bool preview);
  bool last_print_started() const { return last_started_; }
  void set_print_seams(printjob::WaitUi* wait, printjob::ProgramStarter* starter);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void recompute();
  void show_period();

  std::unique_ptr<expense::ExpenseReport> report_;
  expense::Period period_;
  expense::ExpenseGrid* grid_ = nullptr;
  QDateEdit* from_ = nullptr;
  QDateEdit* to_ = nullptr;
  QCheckBox* sub_ = nullptr;
  QCheckBox* detail_ = nullptr;
  QCheckBox* plan_ = nullptr;
  QLabel* tilde_ = nullptr;
  QPointer<QWidget> llist_;
  printjob::WaitUi* wait_ = nullptr;
  printjob::ProgramStarter* starter_ = nullptr;
  bool last_started_ = false;
  bool setting_ = false;
};

}  // namespace velmo
