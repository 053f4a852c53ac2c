// The table browser's rules over real tables in a scratch folder: opening
// with the scratch table, orders, the nearest-match search and the contains
// filters, marks and range toggling, duplicating through the scratch table,
// merging the missing rows of another table, pack and reindex.
#include <gtest/gtest.h>

#include <QFile>

#include "browse_folder.h"
#include "datastore/browser/browser.h"

namespace {

using velmo::Browser;
using namespace velmo::testing;

// The codes rise with the record numbers while the names do not, so a test can tell code order
// from name order. Several names share 가 or 나 at different positions, which the prefix search and
// the contains filters rely on.
const std::vector<StaffRow> kStaff = {
    {"0000001", "나영희", 9000, "first"},   {"0000002", "가나다", 9100, ""},
    {"0000003", "박가영", 9200, "memo 3"},  {"0000004", "가을", 9300, ""},
    {"0000005", "나가수", 9400, ""},        {"0000006", "이나가", 9500, ""},
    {"0000007", "최민수", 9600, "seven"},   {"0000008", "하늘", 9700, ""},
};

// Every test starts with a freshly written staff table in its own folder. make_staff closes the
// table when done, which matters because the browser opens it exclusively.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override { make_staff(staff_, kStaff); }
  BrowseFolder folder_;
  // Initialized from folder_, so it must stay declared after it.
  std::string staff_ = folder_.path("workdata/staff.dbf");
};

// The name field is padded with blanks to its 10 bytes. They are cut off before decoding so that
// results compare with plain UTF-8 literals.
std::string name_of(xbase::Cursor& c) {
  std::string n = c.text("name");
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return velmo::cp949::decode(n).toStdString();
}

TEST_F(BrowserTest, OpensExclusivelyWithTheScratchTableAndTheFirstTagAsOrder) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  EXPECT_TRUE(b.browsing());
  EXPECT_EQ(b.name(), "staff");
  EXPECT_TRUE(b.table().exclusive());
  // The empty name stands for record order, without a tag. Tag names come back in upper case
  // though they were created in lower case, and set_order("name") still finds its tag.
  EXPECT_EQ(b.order_names(), (std::vector<std::string>{"", "CODE1", "NAME"}));
  EXPECT_EQ(b.order(), "CODE1");
  EXPECT_EQ(b.cursor().recno(), 1u);
  ASSERT_NE(b.scratch(), nullptr);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(b.scratch_path())));
  // The scratch table takes over the fields of the browsed table, down to the memo type, but none
  // of its rows.
  EXPECT_EQ(b.scratch()->table().record_count().value(), 0u);
  ASSERT_EQ(b.scratch()->table().fields().size(), 4u);
  EXPECT_EQ(b.scratch()->table().fields()[3].type, 'M');
  EXPECT_TRUE(b.key_expression() == "code1" || b.key_expression() == "CODE1") << b.key_expression();

  // Another process or cursor cannot have it meanwhile; after close it can.
  b.close();
  EXPECT_EQ(b.name(), "");
  auto again = xbase::open_table(staff_);
  EXPECT_TRUE(again.ok());
  if (again.ok()) again.value()->close();
}

TEST_F(BrowserTest, ATableHeldElsewhereIsNotOpenedAndTheBrowserStaysUsable) {
  // A plain open is enough to block the browser, because it insists on exclusive use. The inner
  // block ends the cursor and the browser before the table is closed.
  auto held = xbase::open_table(staff_);
  ASSERT_TRUE(held.ok());
  {
    xbase::Cursor c(held.value());
    Browser b(folder_.temp());
    EXPECT_FALSE(b.open(staff_).ok());
    EXPECT_FALSE(b.browsing());
    EXPECT_EQ(b.search("가", 1), QString("가"));  // does nothing without a table
    EXPECT_FALSE(b.mark().ok());
  }
  held.value()->close();
}

TEST_F(BrowserTest, TheScratchTableItselfIsNotBrowsed) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  const std::string scratch = b.scratch_path();
  EXPECT_FALSE(b.open(scratch).ok());
  // The refused open also gives up the staff table browsed before; the browser does not fall back
  // to it.
  EXPECT_FALSE(b.browsing());
}

TEST_F(BrowserTest, MarkedRowsAreVisibleWhileTheBrowserLives) {
  make_staff(staff_, {{"0000001", "가", 1, ""}, {"0000002", "나", 2, "", true}, {"0000003", "다", 3, ""}});
  {
    Browser b(folder_.temp());
    ASSERT_TRUE(b.open(staff_).ok());
    EXPECT_EQ(rows_of(b.cursor()), (std::vector<std::string>{"0000001|가", "0000002|나|*", "0000003|다"}));
  }
  // Visibility of marked rows is a setting of the xbase library and not of one table. The browser
  // must have gone out of scope before this check, since it switches the setting back when it is
  // destroyed.
  EXPECT_FALSE(xbase::deleted_visible());
}

TEST_F(BrowserTest, SearchGoesToTheFirstKeyBeginningWithTheTextOrTheNextOne) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.set_order("name").ok());
  // Blanks around the text are ignored. Both 가나다 and 가을 begin with it, and the first in key order
  // wins.
  b.search(" 가 ", 1);
  EXPECT_EQ(name_of(b.cursor()), "가나다");
  b.search("나자", 1);  // no name begins with it: the next in key order
  EXPECT_EQ(name_of(b.cursor()), "박가영");
  // In CP949 the Hanja lead bytes start at CA, while 하늘, the last name here, starts with C7.
  b.search("一", 1);  // a Hanja sorts after every Hangul key: past the last row
  EXPECT_TRUE(b.cursor().eof());
  // Without an order the search does nothing.
  ASSERT_TRUE(b.set_order("").ok());
  // Row 4 is neither the first row nor one whose name begins with 나, so a search that moved the
  // cursor would show.
  b.cursor().go(4);
  b.search("나", 1);
  EXPECT_EQ(b.cursor().recno(), 4u);
}

TEST_F(BrowserTest, ContainsFiltersAccumulateAndAPlainSearchRemovesThem) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.set_order("name").ok());
  // A leading @ turns the search into a contains filter on the given field, and the returned text
  // has lost the @. 나영희, 최민수 and 하늘 drop out.
  EXPECT_EQ(b.search("@가", 1), QString("가"));
  std::vector<std::string> seen;
  for (b.cursor().first(); !b.cursor().eof(); b.cursor().next()) seen.push_back(name_of(b.cursor()));
  EXPECT_EQ(seen, (std::vector<std::string>{"가나다", "가을", "나가수", "박가영", "이나가"}));

  // The second filter narrows the first: a row must contain both texts, so 가을 and 박가영 drop out of
  // the five.
  b.search("@나", 1);
  seen.clear();
  for (b.cursor().first(); !b.cursor().eof(); b.cursor().next()) seen.push_back(name_of(b.cursor()));
  EXPECT_EQ(seen, (std::vector<std::string>{"가나다", "나가수", "이나가"}));
  EXPECT_EQ(b.conditions().size(), 2u);

  // 하늘 contains neither 가 nor 나, so it can be reached only if the filters are removed before the
  // key is sought.
  b.search("하", 1);
  EXPECT_TRUE(b.conditions().empty());
  EXPECT_EQ(name_of(b.cursor()), "하늘");
  b.cursor().first();
  EXPECT_EQ(name_of(b.cursor()), "가나다");
}

// A contains condition matches whole characters and exact case only, and
// only on text fields.
struct ContainsCase {
  const char* text;
  // Index into the staff fields, from zero: 0 and 1 are text, 2 is the number, 3 the memo and 9
  // lies past the end. The last three must be refused without adding a condition.
  int field;
  int rows;  // -1: no condition added
};

TEST_F(BrowserTest, ContainsConditions) {
  // In CP949 똠 is 8C 63, and 63 is also the letter c, so matching has to step by characters and
  // not by bytes. Searching c finds two rows here because the first row has a real c after 똠.
  make_staff(staff_, {{"AB", "똠c", 1, ""}, {"ab", "c", 2, ""}, {"XABY", "가나", 3, ""}});
  const ContainsCase cases[] = {
      {"AB", 0, 2}, {"ab", 0, 1}, {"c", 1, 2}, {"똠", 1, 1},
      // 가나 is B0 A1 B3 AA: the A1 B3 inside (〕) is not a character of it.
      {"\xE3\x80\x95", 1, 0},
      {"9", 2, -1}, {"x", 3, -1}, {"x", 9, -1}};
  for (const ContainsCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Conditions accumulate within a browser, so each case needs a new one.
    Browser b(folder_.temp());
    ASSERT_TRUE(b.open(staff_).ok());
    const bool added = b.add_contains(c.field, QString::fromUtf8(c.text));
    EXPECT_EQ(added, c.rows >= 0);
    if (!added) continue;
    int n = 0;
    for (b.cursor().first(); !b.cursor().eof(); b.cursor().next()) ++n;
    EXPECT_EQ(n, c.rows);
  }
}

TEST_F(BrowserTest, MarkAndRecallMoveOnToTheNextRow) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  // Row 7 is the last but one, so the two marks cover both outcomes: moving on to row 8, then
  // staying there instead of running past the end.
  b.cursor().go(7);
  ASSERT_TRUE(b.mark().ok());
  EXPECT_EQ(b.cursor().recno(), 8u);
  ASSERT_TRUE(b.mark().ok());  // the last row: the cursor stays on it
  EXPECT_EQ(b.cursor().recno(), 8u);
  b.cursor().go(7);
  EXPECT_TRUE(b.cursor().deleted());
  ASSERT_TRUE(b.recall().ok());
  // recall has moved the cursor on as well, so the row is selected again before its mark is read.
  b.cursor().go(7);
  EXPECT_FALSE(b.cursor().deleted());
  b.cursor().go(8);
  EXPECT_TRUE(b.cursor().deleted());
}

// Range toggling in record order: a plain release sets the anchor, a
// Shift-release toggles the rows strictly between the anchor and the row.
struct RangeCase {
  const char* name;
  // Zero means that no plain release happens, which leaves the anchor at its starting value.
  uint32_t plain;
  uint32_t shifted;
  std::vector<uint32_t> changed;
};

TEST_F(BrowserTest, ShiftReleaseTogglesTheRowsBetweenTheAnchorAndTheRow) {
  const RangeCase cases[] = {
      {"3 then 7", 3, 7, {4, 5, 6}},
      {"7 then 3", 7, 3, {4, 5, 6}},
      {"3 then 4", 3, 4, {}},
      {"5 then 5", 5, 5, {}},
      {"no plain release: anchor 1", 0, 4, {2, 3}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The table is written again for each case because toggled marks are stored in it. Row 4
    // starts out marked, which shows that the release flips marks and does not merely set them.
    make_staff(staff_, {{"0000001", "a", 0, ""},       {"0000002", "b", 0, ""}, {"0000003", "c", 0, ""},
                        {"0000004", "d", 0, "", true}, {"0000005", "e", 0, ""}, {"0000006", "f", 0, ""},
                        {"0000007", "g", 0, ""},       {"0000008", "h", 0, ""}});
    Browser b(folder_.temp());
    ASSERT_TRUE(b.open(staff_).ok());
    ASSERT_TRUE(b.set_order("").ok());
    std::vector<bool> before;
    // The comma expression first moves the cursor and then reads the mark of the row it has
    // reached.
    for (uint32_t r = 1; r <= 8; ++r) before.push_back((b.cursor().go(r), b.cursor().deleted()));
    if (c.plain) {
      b.cursor().go(c.plain);
      EXPECT_EQ(b.release(false), 0);
      EXPECT_EQ(b.anchor(), c.plain);
    }
    b.cursor().go(c.shifted);
    EXPECT_EQ(b.release(true), int(c.changed.size()));
    // Toggling walks over other rows, and the cursor must be back on the released row afterwards.
    EXPECT_EQ(b.cursor().recno(), c.shifted);
    for (uint32_t r = 1; r <= 8; ++r) {
      b.cursor().go(r);
      const bool toggled = std::find(c.changed.begin(), c.changed.end(), r) != c.changed.end();
      // The inequality acts as an exclusive or: a row in the range must have the opposite of its
      // earlier mark, the others the same. Row 4 was marked and is in the range 3 to 7, so it must
      // end up unmarked.
      EXPECT_EQ(b.cursor().deleted(), before[r - 1] != toggled) << "row " << r;
    }
  }
}

TEST_F(BrowserTest, ShiftReleaseFollowsThePresentOrderAndFilter) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.set_order("name").ok());
  // Name order: 가나다(2) 가을(4) 나가수(5) 나영희(1) 박가영(3) 이나가(6) 최민수(7) 하늘(8)
  b.cursor().go(4);
  b.release(false);
  b.cursor().go(6);
  // Between 가을 (4) and 이나가 (6) the name order holds rows 5, 1 and 3. By record number there would
  // be just row 5.
  EXPECT_EQ(b.release(true), 3);
  for (uint32_t r : {5u, 1u, 3u}) EXPECT_TRUE((b.cursor().go(r), b.cursor().deleted())) << r;
  for (uint32_t r : {2u, 4u, 6u, 7u, 8u}) EXPECT_FALSE((b.cursor().go(r), b.cursor().deleted())) << r;
}

TEST_F(BrowserTest, DuplicateCopiesTheRowThroughTheScratchTable) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  b.cursor().go(3);
  // The row is copied into the scratch table and from there appended to staff, so the scratch
  // table holds one record afterwards and the copy is the current row, number 9.
  ASSERT_TRUE(b.duplicate().ok());
  EXPECT_EQ(b.cursor().recno(), 9u);
  EXPECT_EQ(name_of(b.cursor()), "박가영");
  EXPECT_EQ(b.cursor().text("code1"), "0000003");
  EXPECT_EQ(b.cursor().number("pay"), 9200);
  EXPECT_EQ(b.cursor().memo("memo"), "memo 3");
  EXPECT_EQ(b.scratch()->table().record_count().value(), 1u);
  // The original row keeps its own memo.
  b.cursor().go(3);
  EXPECT_EQ(b.cursor().memo("memo"), "memo 3");
}

TEST_F(BrowserTest, DuplicateOfARowWithAnEmptyGeneralField) {
  const std::string dbf = folder_.path("pics.dbf");
  // No tags are given, so the browser has record order as its sole choice and starts in it.
  ASSERT_TRUE(xbase::create_table(dbf, {{"name", 'C', 10, 0}, {"born", 'D', 8, 0}, {"ok", 'L', 1, 0},
                                     {"photo", 'G', 4, 0}, {"rate", 'N', 8, 2}})
                  .ok());
  {
    auto t = xbase::open_table(dbf);
    ASSERT_TRUE(t.ok());
    {
      xbase::Cursor c(t.value());
      // The photo field is left out of the append, which is how the row gets its empty general
      // field.
      ASSERT_TRUE(c.append({xbase::FieldValue::of_text("name", "kim"), xbase::FieldValue::of_raw("born", "20240131"),
                            xbase::FieldValue::of_raw("ok", "T"), xbase::FieldValue::of_number("rate", -12.25)})
                      .ok());
    }
    t.value()->close();
  }
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(dbf).ok());
  EXPECT_EQ(b.order_names(), std::vector<std::string>{""});
  EXPECT_EQ(b.order(), "");
  ASSERT_TRUE(b.duplicate().ok());
  EXPECT_EQ(b.cursor().recno(), 2u);
  const xbase::RecordRef copy = b.cursor().record();
  const std::string copied(reinterpret_cast<const char*>(copy.bytes), b.table().header().record_length);
  b.cursor().go(1);
  const xbase::RecordRef first = b.cursor().record();
  const std::string original(reinterpret_cast<const char*>(first.bytes), b.table().header().record_length);
  // Every field but the general one byte for byte; that one stays empty.
  for (const char* f : {"name", "born", "ok", "rate"}) {
    SCOPED_TRACE(f);
    b.cursor().go(1);
    // Kept as a string of its own because the cursor moves to the copy before the two are
    // compared.
    const std::string a = b.cursor().text(f);
    b.cursor().go(2);
    EXPECT_EQ(b.cursor().text(f), a);
  }
  b.cursor().go(2);
  EXPECT_EQ(b.cursor().memo("photo"), "");
  EXPECT_EQ(b.cursor().number("rate"), -12.25);
}

TEST_F(BrowserTest, AppendBlankAddsAnEmptyCurrentRow) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.append_blank().ok());
  EXPECT_EQ(b.cursor().recno(), 9u);
  // An appended blank holds spaces over the full width of the field, seven for code1.
  EXPECT_EQ(b.cursor().text("code1"), "       ");
}

TEST_F(BrowserTest, PackRemovesMarkedRowsAndReindexKeepsTheOrder) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  for (uint32_t r : {2u, 5u}) {
    b.cursor().go(r);
    // Marks through the cursor instead of the browser's mark(), so the cursor does not move on.
    ASSERT_TRUE(b.cursor().mark_deleted().ok());
  }
  ASSERT_TRUE(b.pack().ok());
  EXPECT_EQ(b.table().record_count().value(), 6u);
  EXPECT_EQ(b.cursor().recno(), 1u);
  ASSERT_TRUE(b.set_order("name").ok());
  // Rows 2 and 5 are gone for good and the rest are renumbered from 1. With 가나다 removed, 가을 leads
  // the name order and has become record 3.
  EXPECT_EQ(name_of(b.cursor()), "가을");
  b.cursor().go(3);
  ASSERT_TRUE(b.reindex().ok());
  EXPECT_EQ(b.cursor().recno(), 3u);
  // This search works only if reindexing has kept the name order selected, besides having rebuilt
  // its keys.
  b.search("최", 1);
  EXPECT_EQ(name_of(b.cursor()), "최민수");
}

// "From": what is appended from a source table under the present order.
TEST_F(BrowserTest, FromAppendsOnlyTheRowsWhoseKeyIsMissing) {
  const std::string source = folder_.path("backup.dbf");
  make_staff(source, {{"0000003", "다른이름", 1, ""},      // key exists: not taken
                      {"0000010", "새사람", 7777, "new"},  // missing: appended
                      {"0000011", "지운이", 1, "", true},  // marked in the source: not taken
                      {"0000012", "또한명", 8888, ""}});
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  // The present order is CODE1, so rows are matched by code alone: 0000003 counts as present
  // although its name differs.
  const Browser::Merge m = b.merge_from(source);
  ASSERT_TRUE(m.status.ok()) << m.status.to_string();
  EXPECT_EQ(m.appended, 2);
  EXPECT_EQ(b.table().record_count().value(), 10u);
  // New rows are added at the end in the order of the source, here as records 9 and 10.
  b.cursor().go(9);
  EXPECT_EQ(name_of(b.cursor()), "새사람");
  EXPECT_EQ(b.cursor().number("pay"), 7777);
  EXPECT_EQ(b.cursor().memo("memo"), "new");
  b.cursor().go(10);
  EXPECT_EQ(b.cursor().text("code1"), "0000012");
  EXPECT_FALSE(b.cursor().deleted());

  // Again: everything is there now.
  EXPECT_EQ(b.merge_from(source).appended, 0);
  EXPECT_EQ(b.table().record_count().value(), 10u);
}

TEST_F(BrowserTest, FromComparesByTheKeyOfThePresentOrder) {
  const std::string source = folder_.path("other.dbf");
  // Neither code exists in staff, so a comparison by code would append both rows. By name just 구름
  // is missing.
  make_staff(source, {{"0000099", "하늘", 1, ""}, {"0000098", "구름", 2, ""}});
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.set_order("name").ok());
  const Browser::Merge m = b.merge_from(source);
  EXPECT_EQ(m.appended, 1);  // 하늘 is there by name, 구름 is not
  b.cursor().go(9);
  EXPECT_EQ(name_of(b.cursor()), "구름");
}

// The key is compared as the tag stores it: a descending text tag and a
// numeric tag find the rows that are there as well as an ascending text tag.
struct KeyKindCase {
  const char* name;
  xbase::TagSpec tag;
};

TEST_F(BrowserTest, FromFindsExistingRowsUnderDescendingAndNumericTags) {
  const KeyKindCase cases[] = {
      {"descending text", {"code1", "code1", "", true}},
      {"number", {"pay", "pay", ""}},
      {"two fields", {"both", "name+code1", ""}},
  };
  for (const KeyKindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The table gets a single tag, and opening it selects that tag as the order, so the merge runs
    // under the kind of key being tested.
    make_staff(staff_, {{"0000001", "가", 100, ""}, {"0000002", "나", 200, ""}}, staff_fields(), {c.tag});
    const std::string source = folder_.path("src.dbf");
    // The source has no tags at all, so its keys have to be worked out from its rows.
    make_staff(source, {{"0000001", "가", 100, ""}, {"0000002", "나", 200, ""}, {"0000003", "다", 300, ""}},
               staff_fields(), {});
    Browser b(folder_.temp());
    ASSERT_TRUE(b.open(staff_).ok());
    ASSERT_FALSE(b.order().empty());
    const Browser::Merge m = b.merge_from(source);
    EXPECT_TRUE(m.status.ok()) << m.status.to_string();
    EXPECT_EQ(m.appended, 1);
    b.cursor().go(3);
    EXPECT_EQ(b.cursor().text("code1"), "0000003");
  }
}

struct RefusedMerge {
  const char* name;
  std::vector<xbase::FieldSpec> fields;
  const char* order;
};

TEST_F(BrowserTest, FromAppendsNothingWhenTheTablesDoNotFit) {
  const RefusedMerge cases[] = {
      {"one field more", {{"code1", 'C', 7, 0}, {"name", 'C', 10, 0}, {"pay", 'N', 6, 0}, {"memo", 'M', 0, 0}, {"x", 'C', 1, 0}}, "code1"},
      {"one field less", {{"code1", 'C', 7, 0}, {"name", 'C', 10, 0}, {"pay", 'N', 6, 0}}, "code1"},
      {"a field of another name", {{"code1", 'C', 7, 0}, {"name", 'C', 10, 0}, {"wage", 'N', 6, 0}, {"memo", 'M', 0, 0}}, "code1"},
      {"no order", staff_fields(), ""},
  };
  for (const RefusedMerge& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = folder_.path("odd.dbf");
    // Only the field list and the order vary between the cases; the last one has matching fields
    // and is refused because no order is selected.
    ASSERT_TRUE(xbase::create_table(source, c.fields).ok());
    {
      auto t = xbase::open_table(source);
      ASSERT_TRUE(t.ok());
      {
        xbase::Cursor s(t.value());
        // This code is not in staff, so a merge that wrongly accepted the source would have a row
        // to append.
        ASSERT_TRUE(s.append({xbase::FieldValue::of_text("code1", "0000077")}).ok());
      }
      t.value()->close();
    }
    Browser b(folder_.temp());
    ASSERT_TRUE(b.open(staff_).ok());
    ASSERT_TRUE(b.set_order(c.order).ok());
    const Browser::Merge m = b.merge_from(source);
    EXPECT_FALSE(m.status.ok());
    EXPECT_EQ(m.appended, 0);
    EXPECT_EQ(b.table().record_count().value(), 8u);
  }
}

TEST_F(BrowserTest, FromTheBrowsedTableItselfAppendsNothing) {
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  ASSERT_TRUE(b.set_order("").ok());
  // Staff is already held exclusively by this browser, and no order is selected. The test looks at
  // the outcome alone: no row is added.
  EXPECT_EQ(b.merge_from(staff_).appended, 0);
  EXPECT_EQ(b.table().record_count().value(), 8u);
}

TEST_F(BrowserTest, EscStopsTheReadingOfTheSource) {
  const std::string source = folder_.path("many.dbf");
  std::vector<StaffRow> rows;
  std::vector<std::string> codes;
  // StaffRow keeps bare pointers, so the texts live in codes and the vector is filled completely
  // before c_str() is taken; growing it later could move the strings. The codes 1000000 to 1000019
  // are all missing from staff.
  for (int i = 0; i < 20; ++i) codes.push_back(std::to_string(1000000 + i));
  for (const std::string& c : codes) rows.push_back({c.c_str(), "x", 1, ""});
  make_staff(source, rows);
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(staff_).ok());
  int asked = 0;
  // The callback is asked before a row is taken: five times it says no, the sixth time yes. The
  // five rows appended by then stay.
  const Browser::Merge m = b.merge_from(source, [&] { return ++asked > 5; });
  EXPECT_TRUE(m.stopped);
  EXPECT_EQ(m.appended, 5);
}

// Tables written by another xBase engine: a Visual FoxPro table with memos
// and three tags opens, shows its fields and copies a row with its memo.
TEST_F(BrowserTest, ATableOfAnotherEngineOpensAndCopiesItsMemo) {
  const QString shared = QString::fromLocal8Bit(qgetenv("VELMO_SHARED_DIR"));
  ASSERT_FALSE(shared.isEmpty());
  // The browser opens exclusively and the test appends a row, so it works on a copy. The index and
  // the memo file have to come along with the table.
  for (const char* ext : {".dbf", ".cdx", ".fpt"})
    ASSERT_TRUE(QFile::copy(shared + "/fixtures/xbase/worker_vfp" + ext,
                            QString::fromStdString(folder_.path("worker_vfp")) + ext));
  Browser b(folder_.temp());
  ASSERT_TRUE(b.open(folder_.path("worker_vfp.dbf")).ok());
  EXPECT_EQ(b.order_names(), (std::vector<std::string>{"", "CODE1", "CODE2", "NAME"}));
  ASSERT_EQ(b.fields().size(), 4u);
  EXPECT_EQ(b.fields()[3].type, 'M');
  uint32_t with_memo = 0;
  std::string memo;
  // The loop looks for the longest memo in record order. A row replaces the best so far only if
  // its memo is longer, so with_memo stays 0 when every memo is empty, and the check after the
  // loop stops the test.
  ASSERT_TRUE(b.set_order("").ok());
  for (b.cursor().first(); !b.cursor().eof(); b.cursor().next())
    if (b.cursor().memo("memo").size() > memo.size()) {
      memo = b.cursor().memo("memo");
      with_memo = b.cursor().recno();
    }
  ASSERT_GT(with_memo, 0u);
  const uint32_t count = b.table().record_count().value();
  b.cursor().go(with_memo);
  ASSERT_TRUE(b.duplicate().ok());
  EXPECT_EQ(b.cursor().recno(), count + 1);
  EXPECT_EQ(b.cursor().memo("memo"), memo);
}

}  // namespace
