// The course menu's rules over a real menulist table.
#include "servicemenu/coursemenu.h"

#include <gtest/gtest.h>

#include "../frontdesk/fixture_tables.h"
#include "frontdesk/rowtext.h"

namespace velmo {
namespace {

using testing::Tables;

// Checks how course codes are handed out and how typed digits enter a number field. shift_in is
// tested alone; the other tests put courses straight into a scratch menulist table and call a
// CourseMenu on it. Menu and tests share one cursor, t.menulist: the menu's calls move it, and the
// tests read the outcome from the record it stands on. A code is one category digit, two group
// digits and two item digits, so 30201 is category 3, group 02, item 01.
TEST(ShiftIn, DigitsAtTheTriggerPlaceShiftTheValueInFromTheRight) {
  // Below the rule's limit the result is value * 10 + digit, so 325 and 7 give 3257. From the
  // limit on, the digit replaces the last one, so 12 and 3 give 13. The cases lie on both sides of
  // each limit, such as 99 and 100 for kTimeShift.
  const struct { ShiftRule rule; long value; int digit; long after; } cases[] = {
      {kPriceShift, 325, 0, 3250},        {kPriceShift, 325, 7, 3257},
      {kPriceShift, 0, 5, 5},             {kPriceShift, 999999, 9, 9999999},
      {kPriceShift, 1200000, 5, 1200005},  // at the limit: no shift, the digit takes the last place
      {kPriceShift, 1000000, 0, 1000000},
      {kPointShift, 9, 5, 95},            {kPointShift, 12, 3, 13},
      {kTimeShift, 99, 9, 999},           {kTimeShift, 100, 0, 100},
      {kTimeShift, 4, 5, 45},
  };
  for (const auto& c : cases)
    EXPECT_EQ(shift_in(c.rule, c.value, c.digit), c.after) << c.value << " " << c.digit;
}

struct Menu : ::testing::Test {
  Tables t;
  CourseMenu menu{*t.menulist};
  QString code() const {
    return row::text(*t.menulist, "sort") + row::text(*t.menulist, "code1") +
           row::text(*t.menulist, "code2");
  }
  // Counts through a second cursor, so that the loop does not move the record that the menu and
  // code() work on. Courses marked as deleted are not counted.
  int rows() {
    auto c = t.open("basedata/menulist.dbf");
    int n = 0;
    for (c.first(); !c.eof(); c.next()) ++n;
    return n;
  }
};

TEST_F(Menu, EmptyTableGetsCategoryZeroAndNothingElse) {
  ASSERT_TRUE(menu.open().ok());
  // Starts as true so that the false below has to come from add_group: a refused add still returns
  // ok and shows only in this flag.
  bool added = true;
  ASSERT_TRUE(menu.add_group(&added).ok());
  EXPECT_FALSE(added);
  ASSERT_TRUE(menu.add_item(&added).ok());
  EXPECT_FALSE(added);
  EXPECT_EQ(rows(), 0);
  ASSERT_TRUE(menu.add_category(&added).ok());
  EXPECT_TRUE(added);
  EXPECT_EQ(code(), "00101");
  EXPECT_EQ(row::text(*t.menulist, "menu"), "");
  EXPECT_EQ(row::number(*t.menulist, "price"), 0);
}

TEST_F(Menu, CategoriesStopAfterNine) {
  testing::add_course(t, "4", "01", "01", "커트", 10000, 5, 30);
  menu.open();
  bool added = false;
  menu.add_category(&added);
  EXPECT_TRUE(added);
  EXPECT_EQ(code(), "50101");
  testing::add_course(t, "9", "01", "01", "기타", 1000, 0, 10);
  menu.add_category(&added);
  EXPECT_FALSE(added);
  EXPECT_EQ(rows(), 3);
}

TEST_F(Menu, NewGroupAfterTheCategorysHighestCopiesTheCurrentCourse) {
  testing::add_course(t, "3", "02", "01", "펌 기본", 50000, 3, 90);
  testing::add_course(t, "3", "07", "03", "펌 디지털", 90000, 5, 150);
  testing::add_course(t, "4", "09", "01", "다른 분류", 1, 1, 1);
  menu.open();
  menu.go_category(3);  // on 3-02-01
  ASSERT_EQ(code(), "30201");
  bool added = false;
  ASSERT_TRUE(menu.add_group(&added).ok());
  ASSERT_TRUE(added);
  // The highest group in category 3 is 07, so the new one is 08 and its item starts at 01; group
  // 09 belongs to category 4 and does not count. The copied fields come from 3-02-01, where the
  // cursor stood, not from 3-07-03.
  EXPECT_EQ(code(), "30801");
  EXPECT_EQ(row::text(*t.menulist, "menu"), "펌 기본");
  EXPECT_EQ(row::number(*t.menulist, "price"), 50000);
  EXPECT_EQ(row::number(*t.menulist, "point"), 3);
  EXPECT_EQ(row::number(*t.menulist, "time"), 90);
  testing::add_course(t, "3", "99", "01", "끝", 1, 1, 1);
  menu.add_group(&added);
  EXPECT_FALSE(added);
}

TEST_F(Menu, NewItemIsOneAboveTheGroupsHighestGapsStay) {
  testing::add_course(t, "2", "05", "01", "가", 1000, 1, 10);
  testing::add_course(t, "2", "05", "04", "라", 4000, 4, 40);
  testing::add_course(t, "2", "05", "02", "나", 2000, 2, 20);
  testing::add_course(t, "2", "06", "09", "다른 그룹", 1, 1, 1);
  menu.open();
  menu.go_category(2);
  bool added = false;
  ASSERT_TRUE(menu.add_item(&added).ok());
  ASSERT_TRUE(added);
  EXPECT_EQ(code(), "20505");
  EXPECT_EQ(row::text(*t.menulist, "menu"), "가");
  testing::add_course(t, "2", "06", "99", "끝", 1, 1, 1);
  menu.go_category(2);
  // Moves the shared cursor directly into group 06. add_item takes the group from the current
  // record, and in group 05 it would still find a free number.
  t.menulist->seek("206");
  menu.add_item(&added);
  EXPECT_FALSE(added);
}

TEST_F(Menu, CategoryButtonGoesToTheCategoryOrTheNextOne) {
  testing::add_course(t, "5", "01", "01", "오", 1, 1, 1);
  testing::add_course(t, "1", "01", "01", "일", 1, 1, 1);
  menu.open();
  menu.go_category(1);
  EXPECT_EQ(row::text(*t.menulist, "menu"), "일");
  menu.go_category(3);  // none: the next category
  EXPECT_EQ(row::text(*t.menulist, "menu"), "오");
  EXPECT_EQ(menu.current_sort(), 5);
  menu.go_category(7);  // nothing after: past the end
  EXPECT_FALSE(menu.has_course());
  EXPECT_EQ(menu.current_sort(), -1);
}

TEST_F(Menu, DeleteMarksTheCourseAndHidesIt) {
  testing::add_course(t, "1", "01", "01", "일", 1, 1, 1);
  testing::add_course(t, "1", "01", "02", "이", 1, 1, 1);
  menu.open();
  ASSERT_TRUE(menu.delete_current().ok());
  EXPECT_EQ(row::text(*t.menulist, "menu"), "이");
  EXPECT_EQ(rows(), 1);
  ASSERT_TRUE(menu.delete_current().ok());
  EXPECT_EQ(rows(), 0);
  EXPECT_TRUE(menu.delete_current().ok());  // nothing current: nothing happens
}

}  // namespace
}  // namespace velmo
