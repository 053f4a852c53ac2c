// The customer search window `member11` ("고객ID찾기").
//
// Four boxes (name, mobile, telephone, address) each search on Enter; the
// grid shows what the search found (CustomerSearch holds the rules) and its
// cells write straight into the table shown. The window closes on "<<", on
// a double-click in the grid and by itself when it loses the focus; closing
// takes the search's filters and order away and hands the customer member1
// stands on (or none, which clears the main screen) to the main screen.
#pragma once

#include <QStringList>
#include <vector>

#include <QLineEdit>
#include <QTableView>
#include <QWidget>
#include <functional>

#include "customers/customer_search.h"

namespace velmo {

class member11 : public QWidget {
  Q_OBJECT

 public:
  // The main screen's customer load; empty when no main screen is open.
  using HandOff = std::function<void(const QString& shop, const QString& number)>;

  member11(xbase::Cursor& member1_cursor, xbase::Cursor& tel, HandOff hand_off, QWidget* parent = nullptr);

  CustomerSearch& search() { return search_; }
  QLineEdit* box(CustomerSearch::Kind kind) const;
  QTableView* grid() const { return grid_; }
  SearchModel* model() const { return model_; }

  // The listed customers as cells: the grid's column titles, then each row
  // as shown. "CSV로 저장" writes them (common/file_write.h); it asks for
  // the file unless `path` is given.
  std::vector<QStringList> listed_cells() const;
  void save_csv(QString path = {});

  // Enter in a box.
  void run_search(CustomerSearch::Kind kind);

 protected:
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void show_rows();

  xbase::Cursor& member1_;
  CustomerSearch search_;
  HandOff hand_off_;
  QLineEdit* name_ = nullptr;
  QLineEdit* mobile_ = nullptr;
  QLineEdit* tel_ = nullptr;
  QLineEdit* address_ = nullptr;
  QTableView* grid_ = nullptr;
  SearchModel* model_ = nullptr;
  bool was_active_ = false;
  bool closed_ = false;
};

// True when `w` or a window it owns (a message box, a calendar) is the
// active window: the window has not lost the focus to somewhere else.
bool owns_active_window(const QWidget* w);

// For a window that closes by itself when the desk goes on elsewhere, called
// from its changeEvent(): once `w` has been active, losing the activation to
// a window it does not own closes it. The check runs after the event, when
// the newly active window is known.
void close_when_left(QWidget* w, const QEvent* e, bool& was_active);

}  // namespace velmo
