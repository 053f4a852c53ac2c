// The course menu editor `menu1`: the salon's price list.
//
// Ten category buttons captioned from config.ini [CourseMenu], the category
// name box (leaving it writes the name under the current digit), the grid of
// every course in code order with all cells editable (price, bonus
// percentage and minutes take digits calculator-style), and the add-category,
// add-group, add-item and delete buttons. The grid runs on the shared
// `menulist` cursor; the rules are CourseMenu's.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "servicemenu/coursemenu.h"

namespace velmo {

class CursorGrid;

class menu1 : public QWidget {
  Q_OBJECT

 public:
  explicit menu1(xbase::Cursor& menulist, QWidget* parent = nullptr);

  void category(int digit);  // category button N
  void add_category();
  void add_group();
  void add_item();
  void delete_course();

  CourseMenu& rules() { return menu_; }
  CursorGrid* grid() const { return grid_; }
  QPushButton* category_button(int digit) const { return buttons_[size_t(digit)]; }
  QLineEdit* name_box() const { return name_; }
  int current_digit() const { return digit_; }

 private:
  void write_name();
  void follow_row();
  void after_add(bool added);
  void report(const xbase::Status& st);

  CourseMenu menu_;
  CursorGrid* grid_ = nullptr;
  std::array<QPushButton*, 10> buttons_{};
  QLineEdit* name_ = nullptr;
  int digit_ = 0;
};

}  // namespace velmo
