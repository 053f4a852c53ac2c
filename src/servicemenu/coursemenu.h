// The course menu's rules: moving to a category, adding categories, groups
// and items within their limits, deleting a course, and the calculator-style
// digit entry of the numeric cells.
//
// CourseMenu works on the shared `menulist` cursor in the order of tag
// `code` (sort + code1 + code2) with no filter; every change is written at
// once. The editor window menu1 and the course selection menu2 are thin
// shells over it. The add buttons refuse silently at their limits: a category
// after "9", a group or an item after "99".
#pragma once

#include <QString>

#include "xbase/table.h"
#include "frontdesk/shiftin.h"

namespace velmo {

// A course as the grid and the selection need it.
struct CourseRow {
  QString sort, code1, code2, menu;
  long price = 0, point = 0, time = 0;
};

class CourseMenu {
 public:
  explicit CourseMenu(xbase::Cursor& menulist);

  xbase::Cursor& cursor() { return c_; }
  // Opening: no filter, order `code`, first course.
  xbase::Status open();

  // Category button N: the first course of N, else the first after N, else
  // past the end.
  xbase::Status go_category(int digit);
  // The digit of the current course, -1 when there is none or it is no digit.
  int current_sort() const;
  bool has_course() const;
  CourseRow current() const;

  // Each sets *added and leaves the new course current.
  xbase::Status add_category(bool* added);
  xbase::Status add_group(bool* added);
  xbase::Status add_item(bool* added);
  // Marks the current course deleted and stands on the next one.
  xbase::Status delete_current();

 private:
  xbase::Status append(const CourseRow& r);
  // Highest two-digit number of `field` among courses whose code begins with
  // prefix; 0 when none.
  long highest(std::string_view field, const std::string& prefix);

  xbase::Cursor& c_;
};

}  // namespace velmo
