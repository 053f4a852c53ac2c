// Course selection `menu2`: ordering courses for the main screen's visit.
//
// Ten category buttons with the names of config.ini [CourseMenu] and the
// category name box; the grid shows the courses of the current category in
// code order (name, price, minutes visible; editable, written straight into
// the course table). A click in a course-name cell, or Enter in it, orders
// that course for the visit row (select). The done button closes this window
// and the visit history. The grid runs on a cursor of its own over the
// course table, so an open course menu editor keeps its own position.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <optional>

#include "xbase/table.h"

namespace velmo {

class CursorGrid;
class hall1;

class menu2 : public QWidget {
  Q_OBJECT

 public:
  explicit menu2(hall1* desk);

  void category(int digit);  // category button N
  void select();             // orders the current course
  CursorGrid* grid() const { return grid_; }
  QPushButton* category_button(int digit) const { return buttons_[size_t(digit)]; }
  QLineEdit* name_box() const { return name_; }
  QPushButton* done_button() const { return done_; }
  int current_digit() const { return digit_; }

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void write_name();
  void follow_courses();

  hall1* desk_;
  std::optional<xbase::Cursor> courses_;
  CursorGrid* grid_ = nullptr;
  std::array<QPushButton*, 10> buttons_{};
  QLineEdit* name_ = nullptr;
  QPushButton* done_ = nullptr;
  int digit_ = 0;
};

}  // namespace velmo
