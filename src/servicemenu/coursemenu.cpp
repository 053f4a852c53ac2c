/*
 * Moves through the course table and adds or deletes rows on one shared cursor. The add methods
 * find the highest number in use, build a row with the next one and pass it to append. They rely
 * on the order `code`, in which the last row of a category or group has the highest number.
 */
#include "servicemenu/coursemenu.h"

#include "common/cp949.h"
#include "frontdesk/rowtext.h"

namespace velmo {
namespace {

// Leaves the calling method with the first status that is not ok, so later steps do not run.
#define VELMO_TRY(expr)        \
  do {                         \
    xbase::Status st_ = (expr);   \
    if (!st_.ok()) return st_; \
  } while (0)

QString two_digits(long n) { return QStringLiteral("%1").arg(n, 2, 10, QChar('0')); }

}  // namespace

CourseMenu::CourseMenu(xbase::Cursor& menulist) : c_(menulist) {}

xbase::Status CourseMenu::open() {
  c_.clear_filter();
  VELMO_TRY(c_.set_order("code"));
  return c_.first();
}

xbase::Status CourseMenu::go_category(int digit) {
  c_.clear_filter();
  VELMO_TRY(c_.set_order("code"));
  return c_.seek_nearest(std::string(1, char('0' + digit)));
}

bool CourseMenu::has_course() const { return row::on_row(c_); }

int CourseMenu::current_sort() const {
  if (!has_course()) return -1;
  const std::string s = c_.text("sort");
  return (!s.empty() && s[0] >= '0' && s[0] <= '9') ? s[0] - '0' : -1;
}

CourseRow CourseMenu::current() const {
  CourseRow r;
  if (!has_course()) return r;
  r.sort = row::text(c_, "sort");
  r.code1 = row::text(c_, "code1");
  r.code2 = row::text(c_, "code2");
  r.menu = row::text(c_, "menu");
  r.price = row::number(c_, "price");
  r.point = row::number(c_, "point");
  r.time = row::number(c_, "time");
  return r;
}

xbase::Status CourseMenu::append(const CourseRow& r) {
  c_.clear_filter();
  VELMO_TRY(c_.append_blank());
  VELMO_TRY(row::set_text(c_, "sort", r.sort));
  VELMO_TRY(row::set_text(c_, "code1", r.code1));
  VELMO_TRY(row::set_text(c_, "code2", r.code2));
  VELMO_TRY(row::set_text(c_, "menu", r.menu));
  VELMO_TRY(row::set_number(c_, "price", r.price));
  VELMO_TRY(row::set_number(c_, "point", r.point));
  VELMO_TRY(row::set_number(c_, "time", r.time));
  return {};
}

// The last row in `code` order gives the highest category: after "3" comes 4, and an empty table
// starts at 0. *added stays false at the limit or on an error.
xbase::Status CourseMenu::add_category(bool* added) {
  *added = false;
  c_.clear_filter();
  VELMO_TRY(c_.set_order("code"));
  VELMO_TRY(c_.last());
  int digit = 0;
  if (has_course()) {
    const std::string s = c_.text("sort");
    const char ch = s.empty() ? ' ' : s[0];
    if (ch >= '0' && ch <= '8') digit = ch - '0' + 1;
    else if (ch >= '9') return {};  // "9" (or anything after it) is the last category
  }
  CourseRow r;
  r.sort = QString::number(digit);
  // A new category opens with group "01" and item "01".
  r.code1 = r.code2 = QStringLiteral("01");
  VELMO_TRY(append(r));
  *added = true;
  return {};
}

// The caller must have set the order `code`. The prefix is compared with sort + code1, so "3"
// covers category 3 and "305" only its group "05". This moves the cursor, so callers copy the
// current course first.
long CourseMenu::highest(std::string_view field, const std::string& prefix) {
  c_.set_filter([prefix](const xbase::RecordRef& r) {
    std::string code = std::string(r.raw("sort")) + std::string(r.raw("code1"));
    return code.compare(0, prefix.size(), prefix) == 0;
  });
  c_.last();
  const long h = has_course() ? row::leading_number(c_, field) : 0;
  c_.clear_filter();
  return h;
}

xbase::Status CourseMenu::add_group(bool* added) {
  *added = false;
  if (!has_course()) return {};
  // Name, price, points and time are carried over from this course to the new one; only the codes
  // change.
  CourseRow r = current();
  VELMO_TRY(c_.set_order("code"));
  const long h = highest("code1", c_.text("sort"));
  if (h >= 99) return {};
  // With "07" as the highest group, the new one is "08".
  r.code1 = two_digits(h + 1);
  r.code2 = QStringLiteral("01");
  VELMO_TRY(append(r));
  *added = true;
  return {};
}

xbase::Status CourseMenu::add_item(bool* added) {
  *added = false;
  if (!has_course()) return {};
  CourseRow r = current();
  VELMO_TRY(c_.set_order("code"));
  // Sort and code1 together limit the search to the current group, so each group numbers its items
  // by itself.
  const long h = highest("code2", c_.text("sort") + c_.text("code1"));
  if (h >= 99) return {};
  r.code2 = two_digits(h + 1);
  VELMO_TRY(append(r));
  *added = true;
  return {};
}

xbase::Status CourseMenu::delete_current() {
  if (!has_course()) return {};
  VELMO_TRY(c_.mark_deleted());
  c_.next();
  // After the last course in the order there is no next one, so it steps back to the new last.
  if (c_.eof()) c_.last();
  return {};
}

}  // namespace velmo
