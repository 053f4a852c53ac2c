// The postal code and address lookup window `posddd` ("우편번호,DDD").
//
// Three lists (province, district, town) and the quick-search box and grid
// over the address rows, with the postal-code and area-code boxes of the
// current choice (PostalLookup holds the rules). "확인" (also Enter or a
// double-click in the grid) writes the postal code, area code and address
// line into the open customer record, when there is one, and closes; from
// the menu, with no record open, it only closes. With nothing chosen (an
// empty town list as the source, or no quick-search row) the record keeps
// what it holds. The window takes its
// remembered place on this workstation, writes it back when it closes, and
// closes by itself when it loses the focus.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "customers/postal_lookup.h"
#include "settings/config_rows.h"

namespace velmo {

class CursorGrid;
class member1;

class posddd : public QWidget {
  Q_OBJECT

 public:
  // `record` answers the open customer record window, or nullptr.
  posddd(xbase::Cursor& posddds, xbase::Cursor& adposddd, QString cuser, std::function<member1*()> record,
         settings::ConfigRows& rows = settings::config_rows(), QWidget* parent = nullptr);

  PostalLookup& lookup() { return lookup_; }
  QListWidget* list(PostalLookup::Level level) const;
  QLineEdit* postal_box() const { return postal_; }
  QLineEdit* area_box() const { return area_; }
  QLineEdit* quick_box() const { return quick_; }
  CursorGrid* grid() const { return grid_; }
  QPushButton* button(const char* name) const;

  // The buttons, callable as a click.
  void copy_row();
  void delete_row();
  void add_to_quick();
  void confirm();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build();
  void fill_lists();
  void show_boxes();
  void update_tips();
  void list_chosen(PostalLookup::Level level, QListWidgetItem* item);
  void run_quick_search();
  void focus_after_search(bool found);

  PostalLookup lookup_;
  QString cuser_;
  std::function<member1*()> record_;
  QListWidget* lists_[3] = {};
  QLineEdit* postal_ = nullptr;
  QLineEdit* area_ = nullptr;
  QLineEdit* quick_ = nullptr;
  CursorGrid* grid_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* add_ = nullptr;
  bool filling_ = false;
  bool was_active_ = false;
  bool closed_ = false;
};

}  // namespace velmo
