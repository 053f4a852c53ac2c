// Positioning by date, copying into the ledger and adding detail lines.
#include <gtest/gtest.h>

#include "expenses/fixture.h"
#include "expenses/ledger.h"

namespace velmo::expense {
namespace {

using testing::booking;
using testing::category;
using testing::text;

// The rows go in out of date order on purpose, so the expected landings depend on ymd and not on
// the order of entry. 2026.01.04 has no booking and moves on to 2026.01.10, an exact date stays on
// itself, and 2026.02.01 lies past the last booking and ends at eof.
TEST(expenses_Ledger, DateWithoutExpensesLandsOnTheNextOrAtTheEnd) {
  testing::Folder f;
  xbase::Cursor& d = *f.views.expdmoney;
  booking(d, "2026.01.10", "A", "", "", 1, "010101");
  booking(d, "2026.01.03", "A", "", "", 2, "010101");
  booking(d, "2026.01.20", "A", "", "", 3, "010101");
  goto_date(d, "2026.01.04");
  EXPECT_EQ(d.text("ymd"), "2026.01.10");
  goto_date(d, "2026.01.03");
  EXPECT_EQ(d.text("ymd"), "2026.01.03");
  goto_date(d, "2026.02.01");
  EXPECT_TRUE(d.eof());
}

// Copies between two views of the same ledger: expd1 supplies the row, expdmoney receives it. Just
// the date is replaced, here 2025.11.02 by 2026.01.15.
TEST(expenses_Ledger, CopiedRowTakesTheTargetDateAndKeepsItsRemark) {
  testing::Folder f;
  booking(*f.views.expd1, "2025.11.02", "A", "B", "C", 4500, "010203", "카드");
  goto_date(*f.views.expd1, "2025.11.01");
  ASSERT_TRUE(copy_row(*f.views.expd1, *f.views.expdmoney, "2026.01.15"));
  // After the copy the target cursor stands on the new row, so the fields can be read without a
  // seek.
  xbase::Cursor& d = *f.views.expdmoney;
  EXPECT_EQ(d.text("ymd"), "2026.01.15");
  EXPECT_EQ(text(d, "exp3"), "C");
  EXPECT_EQ(text(d, "note"), "카드");
  EXPECT_EQ(d.text("code"), "010203");
  EXPECT_EQ(d.number("money"), 4500);
  // No date reaches 2099, so the source cursor runs to eof; copy_row must then report false
  // instead of storing a blank row.
  f.views.expd1->seek_nearest("2099");  // no current row
  EXPECT_FALSE(copy_row(*f.views.expd1, d, "2026.01.15"));
}

// A category and a ledger row differ in layout: code1 has to arrive in code, and the remark stays
// empty because the category brings none.
TEST(expenses_Ledger, CopiedCategoryHasNoRemarkAndItsCodeFromCode1) {
  testing::Folder f;
  category(*f.views.expmoney, "A", "B", "", "010201", 3000);
  f.views.expmoney->first();
  ASSERT_TRUE(copy_category(*f.views.expmoney, *f.views.expdmoney, "2026.01.15"));
  EXPECT_EQ(f.views.expdmoney->text("code"), "010201");
  EXPECT_EQ(text(*f.views.expdmoney, "note"), "");
  EXPECT_EQ(f.views.expdmoney->number("money"), 3000);
}

TEST(expenses_Ledger, ItemFilterHidesRowsOfOtherCategories) {
  testing::Folder f;
  xbase::Cursor& d = *f.views.expdmoney;
  booking(d, "2026.01.10", "A", "B", "x", 1, "010201");
  booking(d, "2026.01.11", "A", "", "", 1, "010101");
  d.first();
  // The key is taken from the row the cursor stands on, so first() has to come before it. It lands
  // on A/B/x of 2026.01.10, which makes A/B the item that stays visible.
  filter_by_item(d, item_key(d));
  booking(*f.views.expd1, "2026.01.12", "Z", "", "", 9, "090101");
  copy_row(*f.views.expd1, d, "2026.01.12");  // stored, but not shown here
  int shown = 0;
  for (d.first(); !d.eof(); d.next()) ++shown;
  // A/B/x remains; the row booked on A alone and the two Z rows are hidden.
  EXPECT_EQ(shown, 1);
  d.clear_filter();
  shown = 0;
  for (d.first(); !d.eof(); d.next()) ++shown;
  EXPECT_EQ(shown, 4);  // expd1 is a view of the same ledger: its row and the copy
}

// An empty name still keeps its slash, which is why the question ends in "급여/)" for a row without
// a detail item.
TEST(expenses_Ledger, DeleteQuestionNamesTheRow) {
  testing::Folder f;
  booking(*f.views.expdmoney, "2026.01.10", "인건비", "급여", "", 1, "010201");
  EXPECT_EQ(delete_question(*f.views.expdmoney), QString("2026.01.10(인건비/급여/) 항목을 삭제할까요?"));
}

// The rows listed in codes share the names A/B, so they differ just in the last two digits of the
// code.
struct DetailCase {
  const char* name;
  std::vector<const char*> codes;  // rows of A/B
  const char* want;                // new code1, "" for none
};

class expenses_AddDetail : public ::testing::TestWithParam<DetailCase> {};

// The next number comes from the highest detail code under A/B, not from the row appended last:
// 010201, 010205, 010203 gives 010206. The extra A/Z row with 010901 must not influence the
// result.
TEST_P(expenses_AddDetail, NumberAfterTheLastDetail) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  for (const char* code : GetParam().codes) category(c, "A", "B", "", code);
  category(c, "A", "Z", "", "010901");
  // In code1 order first() lands on 010201, an A/B row, and that current row tells add_detail
  // which item to extend.
  c.set_order("code1");
  c.first();
  const bool added = add_detail(c, "7_");
  // Detail numbers have two digits, so after 99 there is no next one and add_detail has to refuse.
  if (!*GetParam().want) {
    EXPECT_FALSE(added);
    return;
  }
  ASSERT_TRUE(added);
  EXPECT_EQ(c.text("code1"), GetParam().want);
  EXPECT_EQ(text(c, "exp2"), "B");
  // The short text is padded on the left to four characters.
  EXPECT_EQ(c.text("code2"), "  7_");
}

INSTANTIATE_TEST_SUITE_P(Cases, expenses_AddDetail,
                         ::testing::Values(DetailCase{"first", {"010201"}, "010202"},
                                           DetailCase{"after_last", {"010201", "010205", "010203"}, "010206"},
                                           DetailCase{"at_98", {"010201", "010298"}, "010299"},
                                           DetailCase{"at_99_nothing", {"010201", "010299"}, ""}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmo::expense
