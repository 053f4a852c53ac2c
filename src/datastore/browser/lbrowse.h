// The table browser window `lbrowse` ("Browse").
//
// A thin window over Browser: a grid with one column per field (header the
// field name, width = field width x 7 + 10 pixels, font 굴림) and a leading
// deleted-mark column whose tick marks and unmarks a row; the label "삭제됨"
// while the current row carries the mark; the order list (blank, then the
// tags, with each tag's key expression as its tool tip); the field list and
// the search box; first-row and last-row buttons; the filter button "@"; and
// the two button groups "Pack", "Open", "retry", "From" and "삭제", "복구",
// "복사", "추가". A Shift-release in the grid toggles the marks of the rows
// between the anchor and the clicked row.
//
// Opening the window switches the main window to the minimal menu bar and
// closes every table (the caller's hooks); closing it closes both tables,
// hides marked rows again and runs the caller's reopening (main menu bar,
// shared cursors and, when they opened, a new main screen). The window is
// centred, stays on top and shows no messages.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "datastore/browser/browser.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace velmo {

class CursorModel;
class MarkedRowsModel;

struct BrowseHooks {
  std::function<void()> install_minimal_menu;
  std::function<void()> close_tables;  // every table of the run
  std::function<void()> reopen;        // main menu bar, dbopen, main screen
  // The file dialog: the chosen .dbf, "" when cancelled. Tests replace it.
  std::function<QString(QWidget* parent, const QString& caption)> choose_table;
};

class lbrowse : public QWidget {
  Q_OBJECT

 public:
  lbrowse(const QString& program_dir, BrowseHooks hooks, QWidget* parent = nullptr);
  ~lbrowse() override;

  Browser& browser() { return *browser_; }
  QTableView* grid() const { return grid_; }
  QComboBox* order_list() const { return orders_; }
  QComboBox* field_list() const { return fields_; }
  QLineEdit* search_box() const { return search_; }
  QLabel* deleted_label() const { return deleted_; }
  QPushButton* button(const QString& caption) const;
  QToolButton* first_button() const { return first_; }
  QToolButton* last_button() const { return last_; }

  // Replaces the file dialog (tests).
  void set_choose_table(std::function<QString(QWidget*, const QString&)> choose) {
    hooks_.choose_table = std::move(choose);
  }

  // The buttons' actions.
  void open_table();  // "Open"
  void retry();       // rebuilds the columns and the field list
  void pack();
  void merge_from();  // "From"
  void mark();        // "삭제"
  void recall();      // "복구"
  void duplicate();   // "복사"
  void append();      // "추가"
  void filter();      // "@"
  void go_first();
  void go_last();
  // Rereads the rows; the grid selects the cursor's row.
  void refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_orders();
  void show_current();
  void sync_deleted_label();

  QString program_dir_;
  BrowseHooks hooks_;
  std::unique_ptr<Browser> browser_;
  std::unique_ptr<MarkedRowsModel> model_;
  QTableView* grid_ = nullptr;
  QComboBox* orders_ = nullptr;
  QComboBox* fields_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* deleted_ = nullptr;
  QToolButton* first_ = nullptr;
  QToolButton* last_ = nullptr;
  QToolButton* at_ = nullptr;
  std::vector<QPushButton*> buttons_;
  bool filling_ = false;
  bool busy_ = false;
  bool escape_ = false;
  bool reopened_ = false;
};

}  // namespace velmo
