// Tables and cursors: opening, moves, seeks, filters, deleted rows, writes
// that keep every tag in step, exclusive-use operations and memos.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "xbase/table.h"
#include "xbase/table_tools.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

// Rows hidden or shown for the whole process: every test leaves it hidden.
struct ShowDeleted {
  // The destructor sets the switch to hidden instead of restoring what it was, so nesting two of
  // these hides deleted rows again as soon as the inner one ends.
  explicit ShowDeleted(bool on) { xbase::set_deleted_visible(on); }
  ~ShowDeleted() { xbase::set_deleted_visible(false); }
};

// One delete flag plus 6+6+10+7+2 bytes makes a 32-byte row. The tests lean on this layout: BOUNUS
// is field 3, and the raw row bytes are compared whole.
std::vector<xbase::FieldSpec> member_fields() {
  return {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 10, 0}, {"bounus", 'N', 7, 0}, {"remake", 'N', 2, 0}};
}

// A failed open is recorded with EXPECT, which does not stop the test, and gives back null. Tests
// that must not go on without a table assert on the pointer themselves.
std::shared_ptr<xbase::Table> open(const std::string& path, xbase::Share share = xbase::Share::shared) {
  auto t = xbase::open_table(path, {share, false});
  EXPECT_TRUE(t.ok()) << t.status().to_string();
  return t.ok() ? *t : nullptr;
}

// The remake field is not given, so it stays blank. The new row becomes the cursor's current row.
// The ASSERT inside ends only this helper on failure, not the test that called it.
void add_member(xbase::Cursor& c, const std::string& id1, const std::string& id2, const std::string& name, double bonus) {
  xbase::Status s = c.append({xbase::FieldValue::of_text("id1", id1), xbase::FieldValue::of_text("id2", id2),
                           xbase::FieldValue::of_text("name", name), xbase::FieldValue::of_number("bounus", bonus)});
  ASSERT_TRUE(s.ok()) << s.to_string();
}

// Collects row numbers in the cursor's present order, so the order, the filter and the visibility
// of deleted rows all shape the result. It leaves the cursor at eof: a caller that needs a row
// afterwards has to move to it again.
std::vector<uint32_t> walk(xbase::Cursor& c) {
  std::vector<uint32_t> r;
  EXPECT_TRUE(c.first().ok());
  while (!c.eof()) {
    r.push_back(c.recno());
    // Without this break a failing move would never reach eof and the loop would not end.
    if (!c.next().ok()) break;
  }
  return r;
}

// Checks the files on disk rather than a cursor's view of them, and puts each reported problem
// into the failure message.
void expect_clean(const std::string& path) {
  std::vector<std::string> problems;
  xbase::Status s = xbase::check_table(path, &problems);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_TRUE(s.ok()) << all;
}

// Each test gets its own empty table with two tags, ID over id1+id2 and NAME over name. Tables and
// cursors are locals of the test body, so they are gone before the scratch folder is removed with
// the fixture.
class store_table : public ::testing::Test {
 protected:
  void SetUp() override {
    path = scratch.path("member1");
    XB_OK(xbase::create_table(path, member_fields(), {{"id", "id1+id2"}, {"name", "name"}}));
  }
  Scratch scratch;
  std::string path;
};

TEST_F(store_table, OneTablePerFileWhateverThePathSpelling) {
  auto a = open(path);
  auto b = open(path + ".dbf");
  auto c = open(scratch.dir() + "/./member1");
  ASSERT_TRUE(a && b && c);
  // Equal pointers, not just equal contents: all three spellings lead to one shared Table object,
  // so cursors made from a, b or c would work on the same state.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(a.get(), c.get());
  // Field names match in any letter case and are reported in capitals. An unknown name gives -1,
  // not an error.
  EXPECT_EQ(a->field_index("BoUnUs"), 3);
  EXPECT_EQ(a->fields()[3].name, "BOUNUS");
  EXPECT_EQ(a->field_index("nothing"), -1);
  ASSERT_EQ(a->tags().size(), 2u);
  EXPECT_EQ(a->tags()[0].name, "ID");
  // The key is the two 6-byte fields joined at full width: 6 + 6 = 12.
  EXPECT_EQ(a->tags()[0].key_length, 12);
}

TEST_F(store_table, MissingTableIsNotFound) {
  auto t = xbase::open_table(scratch.path("nothere"), {});
  EXPECT_EQ(t.status().code(), xbase::Code::not_found);
}

TEST_F(store_table, WritesGoStraightToTheFileAndReadBack) {
  auto t = open(path);
  xbase::Cursor c(t);
  add_member(c, "000001", "000007", kHong, 1500);
  EXPECT_EQ(c.recno(), 1u);
  // Three syllables take 6 bytes, so four blanks fill the 10-byte field. Character fields read
  // back padded, while the number on the next line reads back without its leading blanks.
  EXPECT_EQ(c.text("name"), kHong + "    ");
  EXPECT_EQ(c.text("BOUNUS"), "1500");
  EXPECT_EQ(c.number("bounus"), 1500);
  // a number that does not fit changes nothing
  xbase::Status s = c.set_number("bounus", 12345678);
  EXPECT_EQ(s.code(), xbase::Code::invalid_argument);
  EXPECT_EQ(c.number("bounus"), 1500);
  XB_OK(c.set_text("bounus", "-2500"));
  EXPECT_EQ(c.number("bounus"), -2500);
  // Text put into a numeric field has to parse as a number, and a number is refused by a character
  // field. An unknown field has its own code, not_found.
  EXPECT_EQ(c.set_text("bounus", "12x").code(), xbase::Code::invalid_argument);
  EXPECT_EQ(c.set_number("name", 5).code(), xbase::Code::invalid_argument);
  EXPECT_EQ(c.set_text("nofield", "x").code(), xbase::Code::not_found);

  // The bytes on disk: another reader sees them at once.
  std::string bytes = read_file(path + ".dbf");
  // Bytes 8 and 9 hold the header length, low byte first, which is also where the first row
  // starts.
  size_t header = size_t(uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8));
  // A blank delete flag, the 12 ID bytes, the name with 4 blanks of padding, "  -2500"
  // right-aligned in 7 bytes, then 2 blanks for the unset remake: 32 bytes.
  EXPECT_EQ(bytes.substr(header, 32), " 000001000007" + kHong + "      -2500  ");
  // Byte 4 is the low byte of the row count, which must already be updated on disk while the table
  // is still open.
  EXPECT_EQ(uint8_t(bytes[4]), 1);
}

TEST_F(store_table, FiveHangulSyllablesFillATenWideFieldAndASixthIsLeftOut) {
  auto t = open(path);
  xbase::Cursor c(t);
  // Each syllable is two bytes, so kFive is exactly 10 bytes and kSix is 12.
  add_member(c, "000001", "000001", kFive, 0);
  EXPECT_EQ(c.text("name"), kFive);
  XB_OK(c.set_text("name", kSix));
  EXPECT_EQ(c.text("name"), kFive);
  // nine bytes of room never keep half a syllable
  XB_OK(c.set_text("name", "A" + kFive));
  // After the "A", four whole syllables take 8 of the 9 bytes left. The last byte is a blank, not
  // the first half of the fifth syllable.
  EXPECT_EQ(c.text("name"), "A" + kFive.substr(0, 8) + " ");
}

TEST_F(store_table, SeekFindsTheFirstKeyBeginningWithTheTextAndAMissIsEof) {
  auto t = open(path);
  xbase::Cursor c(t);
  add_member(c, "000002", "000001", "b", 0);
  add_member(c, "000001", "000003", "c", 0);
  add_member(c, "000001", "000001", "a", 0);
  add_member(c, "000001", "000002", "d", 0);
  // In ID order the rows run 3, 4, 2, 1, so no expected result below can come from the stored
  // order by accident.
  XB_OK(c.set_order("ID"));
  XB_OK(c.seek("000001000002"));  // a whole customer key
  EXPECT_TRUE(c.found());
  EXPECT_EQ(c.recno(), 4u);
  XB_OK(c.seek("000001"));  // a shop ID: its first customer in key order
  EXPECT_TRUE(c.found());
  EXPECT_EQ(c.recno(), 3u);
  XB_OK(c.next());
  EXPECT_EQ(c.recno(), 4u);
  // A miss leaves no current row: eof is set and the row number is 0, instead of resting on a
  // neighbouring key.
  XB_OK(c.seek("000001000009"));
  EXPECT_FALSE(c.found());
  EXPECT_TRUE(c.eof());
  EXPECT_EQ(c.recno(), 0u);
  XB_OK(c.seek("0000010000011"));  // longer than the key
  EXPECT_TRUE(c.eof());
  // The same text that seek missed now lands on the next greater key, 000002000001 in row 1, yet
  // found() stays false because that key does not begin with the text.
  XB_OK(c.seek_nearest("000001000009"));  // the browser's search: next in key order
  EXPECT_FALSE(c.found());
  EXPECT_EQ(c.recno(), 1u);
  XB_OK(c.seek_nearest("0000010000"));
  EXPECT_TRUE(c.found());
  EXPECT_EQ(c.recno(), 3u);
  // Every key begins with empty text, so this lands on the first row in key order.
  XB_OK(c.seek(""));
  EXPECT_EQ(c.recno(), 3u);
  // A new cursor is in stored order, where there is no key to search, so seek is refused.
  xbase::Cursor stored(t);
  EXPECT_EQ(stored.seek("x").code(), xbase::Code::invalid_argument);
}

TEST_F(store_table, MovesStopAtBothEnds) {
  auto t = open(path);
  xbase::Cursor c(t);
  EXPECT_TRUE(c.eof());  // an empty table
  add_member(c, "000001", "000001", "a", 0);
  add_member(c, "000001", "000002", "b", 0);
  // The rows were added in key order, so stored order and ID order are the same here and one set
  // of expectations serves both.
  for (const char* order : {"", "id"}) {
    SCOPED_TRACE(order);
    XB_OK(c.set_order(order));
    XB_OK(c.first());
    // Stepping back from the first row sets bof with row number 0. One step forward from there
    // returns to the first row instead of skipping it.
    XB_OK(c.prev());
    EXPECT_TRUE(c.bof());
    EXPECT_EQ(c.recno(), 0u);
    XB_OK(c.next());
    EXPECT_EQ(c.recno(), 1u);
    // Overshooting two rows by a skip of 5 stops at eof and is not an error. One step back from
    // eof then gives the last row.
    XB_OK(c.skip(5));
    EXPECT_TRUE(c.eof());
    XB_OK(c.prev());
    EXPECT_EQ(c.recno(), 2u);
    EXPECT_EQ(c.text("name"), "b         ");
    XB_OK(c.next());
    EXPECT_EQ(c.text("name"), std::string(10, ' '));  // past the end reads blank
  }
  // Unlike the moves, going to a row number past the end is an error.
  EXPECT_EQ(c.go(3).code(), xbase::Code::not_found);
  XB_OK(c.go(2));
  EXPECT_EQ(c.recno(), 2u);
}

TEST_F(store_table, DeletedRowsAreInvisibleUnlessShown) {
  auto t = open(path);
  xbase::Cursor c(t);
  add_member(c, "000001", "000001", "a", 0);
  add_member(c, "000001", "000002", "b", 0);
  add_member(c, "000001", "000003", "c", 0);
  XB_OK(c.go(2));
  // Marking does not move the cursor, so the next line can still ask about row 2 although walks
  // now pass over it.
  XB_OK(c.mark_deleted());
  EXPECT_TRUE(c.deleted());
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 3}));
  XB_OK(c.set_order("id"));
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 3}));
  XB_OK(c.seek("000001000002"));
  EXPECT_TRUE(c.eof());  // the seek does not land on the next live row
  {
    // Showing deleted rows changes what the same cursor finds: its tag still holds the key of the
    // marked row, so the seek now succeeds.
    ShowDeleted show(true);
    XB_OK(c.seek("000001000002"));
    EXPECT_EQ(c.recno(), 2u);
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 2, 3}));
    // The walk ended at eof, so row 2 has to be made current again before it can be recalled.
    XB_OK(c.go(2));
    XB_OK(c.recall());
  }
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(store_table, FiltersComposeWithAnd) {
  auto t = open(path);
  xbase::Cursor c(t);
  add_member(c, "000001", "000001", "\xB0\xA1\xB3\xAA", 10);  // 가나
  add_member(c, "000001", "000002", "\xB3\xAA\xB4\xD9", 20);  // 나다
  add_member(c, "000001", "000003", "\xB0\xA1\xB4\xD9", 30);  // 가다
  // The needle is captured by value, so the predicate stays usable after this call returns. It
  // searches the raw field bytes.
  auto contains = [](std::string needle) {
    return [needle](const xbase::RecordRef& r) { return r.raw("name").find(needle) != std::string_view::npos; };
  };
  c.set_filter(contains("\xB0\xA1"));
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 3}));
  // Rows 1 and 3 pass the first test and rows 2 and 3 the second, so only row 3 passes both.
  c.add_filter(contains("\xB4\xD9"));
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{3}));
  // set_filter replaces everything set before, the added filter too: row 2, which the first filter
  // shut out, is back.
  c.set_filter([](const xbase::RecordRef& r) { return r.number("bounus") >= 20; });
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{2, 3}));
  XB_OK(c.go(1));  // go ignores the filter
  EXPECT_EQ(c.recno(), 1u);
  c.clear_filter();
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(store_table, CursorsKeepTheirOwnOrderAndRowAndSeeEachOthersChanges) {
  auto t = open(path);
  xbase::Cursor a(t), b(t);
  add_member(a, "000001", "000002", "z", 0);
  add_member(a, "000001", "000001", "y", 0);
  // Row 2 has the smaller ID, so the first row is 2 for a and 1 for b, though both use one table.
  XB_OK(a.set_order("id"));
  XB_OK(a.first());
  XB_OK(b.first());
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_EQ(b.recno(), 1u);
  EXPECT_EQ(a.order(), "ID");
  EXPECT_EQ(b.order(), "");
  XB_OK(b.set_text("name", "changed"));
  // Row 1 was changed through b. Reading it through a must show the new name, not text a kept from
  // when it added the row.
  XB_OK(a.go(1));
  EXPECT_EQ(a.text("name"), "changed   ");
  // a new order keeps the row
  XB_OK(a.set_order("name"));
  EXPECT_EQ(a.recno(), 1u);
  XB_OK(a.prev());
  EXPECT_TRUE(a.bof());  // "changed" sorts before "y"
}

TEST_F(store_table, HeldExclusivelyACursorStillSeesAnotherCursorsChange) {
  auto t = open(path, xbase::Share::exclusive);
  xbase::Cursor a(t), b(t);
  add_member(a, "000001", "000001", "before", 1);
  XB_OK(b.go(1));
  EXPECT_EQ(b.text("name"), "before    ");
  XB_OK(a.set_number("bounus", 2));
  XB_OK(a.mark_deleted());
  // b has not moved since it read the row, so its values must follow a's write without a fresh
  // go().
  EXPECT_EQ(b.number("bounus"), 2);
  EXPECT_TRUE(b.deleted());
}

// Shared, rows are read through a view of the file where the platform has
// one: rows added after the view was made, by megabytes, and rows changed
// inside it read as they are on disk.
TEST(store_table_shared, RowsReadRightWhileTheTableGrowsFarPastWhatWasFirstRead) {
  Scratch scratch;
  std::string path = scratch.path("wide");
  std::vector<xbase::FieldSpec> fields = {{"id", 'C', 8, 0}};
  // A row is 1 + 8 + 15 * 254 = 3819 bytes, so 2000 of them come to about 7.6 MB.
  for (int i = 0; i < 15; ++i) fields.push_back({"f" + std::to_string(i), 'C', 254, 0});
  XB_OK(xbase::create_table(path, fields, {{"id", "id"}}));
  auto t = open(path);
  ASSERT_TRUE(t);
  xbase::Cursor writer(t), reader(t);
  // The text names its row and field, and its length varies with the row number, so a read from a
  // wrong offset shows up. The longest is about 206 characters, within the 254 of the field.
  auto row_text = [](int r, int f) { return std::to_string(r) + "/" + std::to_string(f) + std::string(size_t(r % 200), 'x'); };
  auto add = [&](int r) {
    char id[16];
    // Zero padding makes key order equal to row order.
    std::snprintf(id, sizeof id, "%08d", r);
    std::vector<xbase::FieldValue> v = {xbase::FieldValue::of_text("id", id)};
    // Fields 0, 7 and 14 are filled: the first, the middle and the last of the wide ones.
    for (int f = 0; f < 15; f += 7) v.push_back(xbase::FieldValue::of_text("f" + std::to_string(f), row_text(r, f)));
    XB_OK(writer.append(v));
  };
  add(1);
  // The reader's first read happens while the table has a single row; what follows grows the table
  // under it.
  XB_OK(reader.go(1));
  EXPECT_EQ(reader.text("id"), "00000001");
  // About 8 MB more, in two rounds with reads in between.
  for (int round = 0; round < 2; ++round) {
    // The rounds append rows 2 to 1001 and 1002 to 2001.
    int from = round == 0 ? 2 : 1002;
    for (int r = from; r < from + 1000; ++r) add(r);
    // Reads the last row from before this round, then the first, a middle and the last of the rows
    // just added, so both sides of the growth are covered.
    for (int r : {from - 1, from, from + 499, from + 999}) {
      XB_OK(reader.go(uint32_t(r)));
      for (int f = 0; f < 15; f += 7) {
        std::string got = reader.text("f" + std::to_string(f));
        // Fields come back padded to 254 bytes, so the trailing blanks are cut before comparing.
        ASSERT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), row_text(r, f)) << "row " << r;
      }
    }
  }
  // The change lies in the early part of the file, which the reader was reading long before, and
  // it is then reached through the index.
  XB_OK(writer.go(2));
  XB_OK(writer.set_text("f7", "changed"));
  XB_OK(reader.set_order("id"));
  XB_OK(reader.seek("00000002"));
  ASSERT_TRUE(reader.found());
  EXPECT_EQ(reader.text("f7").substr(0, 7), "changed");
  XB_OK(reader.seek("00002000"));
  ASSERT_TRUE(reader.found());
  EXPECT_EQ(reader.recno(), 2000u);
}

TEST(store_table_work, DescendingYmdRunsFromTheNewestDate) {
  Scratch s;
  std::string path = s.path("work");
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"ymd", 'C', 10, 0}, {"workno", 'C', 4, 0}},
                         {{"ymd", "ymd", "", true}}));
  auto t = open(path);
  xbase::Cursor c(t);
  for (const char* d : {"2024.01.02", "2025.03.01", "2023.12.31", "2025.03.01", "2024.06.15"})
    XB_OK(c.append({xbase::FieldValue::of_text("ymd", d)}));
  XB_OK(c.set_order("ymd"));
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{4, 2, 5, 1, 3}));  // equal dates: later row first
  // The seek lands on the first match in tag order. In a descending tag that is the greatest key
  // beginning with 2024: row 5 with 2024.06.15, not row 1 with 2024.01.02.
  XB_OK(c.seek("2024"));
  EXPECT_EQ(c.recno(), 5u);  // the newest day of 2024
  XB_OK(c.last());
  EXPECT_EQ(c.text("ymd"), "2023.12.31");
}

// Random appends and changes against a model of the rows: afterwards every
// tag, a FOR tag and a unique tag included, agrees with the rows.
TEST(store_table_model, EveryWriteKeepsEveryTagInStep) {
  Scratch s;
  std::string path = s.path("model");
  XB_OK(xbase::create_table(path, {{"k", 'C', 4, 0}, {"grp", 'C', 2, 0}, {"qty", 'N', 5, 0}},
                         {{"k", "k"}, {"kd", "grp+k", "", true}, {"pos", "k", "qty>0"}, {"ku", "k", "", false, true}}));
  auto t = open(path);
  xbase::Cursor c(t);
  // The fixed seed repeats the same run each time, so a failure can be reproduced.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  // Only 6 * 10 = 60 different keys over 1500 steps, so duplicates are plentiful. The unique tag
  // and the ordering of equal keys both depend on that.
  auto key = [&] { return std::string(1, char('A' + pick(6))) + std::to_string(pick(10)); };
  std::map<uint32_t, std::string> k_of;
  for (int step = 0; step < 1500; ++step) {
    int op = pick(10);
    // Four in ten steps append, three replace, two mark and one recalls. With no rows yet the step
    // must append, since there would be nothing to pick from.
    if (op < 4 || k_of.empty()) {
      std::string k = key();
      // The quantity runs from -3 to 3, so rows fall on both sides of the FOR condition qty>0, and
      // later replaces carry them into and out of that tag.
      XB_OK(c.append({xbase::FieldValue::of_text("k", k), xbase::FieldValue::of_text("grp", std::to_string(pick(3))),
                      xbase::FieldValue::of_number("qty", pick(7) - 3)}));
      k_of[c.recno()] = k;
    } else {
      // Rows are marked but never packed here, so row numbers stay 1 to the size of the model.
      // go() also reaches rows that are marked and hidden.
      uint32_t r = uint32_t(1 + pick(int(k_of.size())));
      XB_OK(c.go(r));
      if (op < 7) {
        std::string k = key();
        XB_OK(c.replace({xbase::FieldValue::of_text("k", k), xbase::FieldValue::of_number("qty", pick(7) - 3)}));
        k_of[r] = k;
      } else if (op < 9) {
        XB_OK(c.mark_deleted());
      } else {
        XB_OK(c.recall());
      }
    }
  }
  expect_clean(path);
  // The stored order of equal keys is by row number.
  ShowDeleted show(true);
  // Marked rows keep their entries in the tags and in the model, so they must be shown for the two
  // lists to match.
  XB_OK(c.set_order("k"));
  std::vector<std::pair<std::string, uint32_t>> want;
  // Keys are stored at the full field width of 4, so the model pads its two-character keys the
  // same way. Sorting the pairs then orders by key first and row number second.
  for (auto& [r, k] : k_of) want.push_back({k + std::string(4 - k.size(), ' '), r});
  std::sort(want.begin(), want.end());
  std::vector<uint32_t> want_rows;
  for (auto& w : want) want_rows.push_back(w.second);
  EXPECT_EQ(walk(c), want_rows);
}

TEST_F(store_table, PackRemovesMarkedRowsForGoodAndRebuildsTheTags) {
  {
    auto t = open(path);
    xbase::Cursor c(t);
    for (int i = 1; i <= 30; ++i) add_member(c, "000001", std::to_string(100000 + i), "n" + std::to_string(i % 7), i);
    for (uint32_t r : {2u, 3u, 10u, 30u}) {
      XB_OK(c.go(r));
      XB_OK(c.mark_deleted());
    }
    // The scope ends right after this so that the shared table and its cursor are released before
    // the exclusive open.
    EXPECT_EQ(t->pack().code(), xbase::Code::locked);  // needs exclusive use
  }
  auto t = open(path, xbase::Share::exclusive);
  ASSERT_TRUE(t);
  XB_OK(t->pack());
  EXPECT_EQ(*t->record_count(), 26u);
  {
    // With deleted rows shown, 26 rows means the marked ones are really gone and not just hidden.
    ShowDeleted show(true);
    xbase::Cursor c(t);
    EXPECT_EQ(walk(c).size(), 26u);
    // Rows close up in their old order: 2 and 3 are gone, so old row 4 is now row 2 and brings its
    // bonus of 4.
    XB_OK(c.go(2));
    EXPECT_EQ(c.number("bounus"), 4);
    XB_OK(c.set_order("id"));
    XB_OK(c.seek("000001100010"));
    EXPECT_TRUE(c.eof());
    // Three of the removed rows (2, 3 and 10) came before old row 11, so the rebuilt tag must
    // point to row 8.
    XB_OK(c.seek("000001100011"));
    EXPECT_EQ(c.recno(), 8u);
  }
  expect_clean(path);
  // No working copy may be left beside the table after a pack.
  EXPECT_FALSE(fs::exists(path + ".dbf.new"));
  XB_OK(t->zap());
  EXPECT_EQ(*t->record_count(), 0u);
  xbase::Cursor c(t);
  // Zap empties the tags as well but keeps them defined: the order can still be chosen and simply
  // has no rows.
  XB_OK(c.set_order("name"));
  XB_OK(c.first());
  EXPECT_TRUE(c.eof());
  expect_clean(path);
}

TEST_F(store_table, TagsAreAddedOverExistingRowsAndRemovedWithTheirFile) {
  auto t = open(path, xbase::Share::exclusive);
  xbase::Cursor c(t);
  add_member(c, "000002", "000001", "b", 5);
  add_member(c, "000001", "000001", "a", 50);
  add_member(c, "000003", "000001", "c", -5);
  // The fourth value asks for a descending tag. It is built from the three rows already there, 50,
  // 5 and -5, giving rows 2, 1, 3.
  XB_OK(t->add_tag({"bon", "bounus", "", true}));
  ASSERT_EQ(t->tags().size(), 3u);
  EXPECT_EQ(t->tags()[2].key_type, 'N');
  XB_OK(c.set_order("bon"));
  EXPECT_EQ(walk(c), (std::vector<uint32_t>{2, 1, 3}));
  XB_OK(c.seek("-5"));
  EXPECT_EQ(c.recno(), 3u);
  // On a numeric tag the text is compared as a number, not as a prefix: "5" finds 5 in row 1 and
  // not 50 in row 2, which comes earlier in this order.
  XB_OK(c.seek("5"));
  EXPECT_EQ(c.recno(), 1u);
  EXPECT_EQ(t->add_tag({"bad", "nosuchfield"}).code(), xbase::Code::unsupported);
  XB_OK(t->delete_tags());
  EXPECT_TRUE(t->tags().empty());
  EXPECT_FALSE(fs::exists(path + ".cdx"));
  // Bit 0 of byte 28 tells that the table has an index file. It has to go together with the file,
  // or the table would fail its check.
  EXPECT_EQ(uint8_t(read_file(path + ".dbf")[28]) & 0x01, 0);
  EXPECT_EQ(c.set_order("id").code(), xbase::Code::not_found);
  expect_clean(path);
}

TEST_F(store_table, AnIndexFileRemovedByHandIsForgottenAtTheNextExclusiveOpen) {
  fs::remove(path + ".cdx");
  std::vector<std::string> problems;
  EXPECT_FALSE(xbase::check_table(path, &problems).ok());  // the header still promises an index
  {
    // The open itself succeeds with no tags and clears the index flag in the header, which is why
    // the check passes afterwards.
    auto t = open(path, xbase::Share::exclusive);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->tags().empty());
  }
  EXPECT_EQ(uint8_t(read_file(path + ".dbf")[28]) & 0x01, 0);
  expect_clean(path);
}

TEST_F(store_table, ReindexRepairsAnIndexThatFellBehind) {
  std::string before;
  {
    auto t = open(path, xbase::Share::exclusive);
    xbase::Cursor c(t);
    for (int i = 0; i < 200; ++i) add_member(c, "000001", std::to_string(100000 + i), "x", i);
    // Writes reach the file at once, so the copy taken with the table open is a complete index of
    // the first 200 rows.
    before = read_file(path + ".cdx");
    for (int i = 0; i < 50; ++i) add_member(c, "000001", std::to_string(200000 + i), "y", i);
  }
  // Put back after the table is closed, this index knows nothing of the last 50 rows while the
  // table has all 250. The check must notice that.
  write_file(path + ".cdx", before);  // the index of an older day
  std::vector<std::string> problems;
  EXPECT_FALSE(xbase::check_table(path, &problems).ok());
  EXPECT_FALSE(problems.empty());
  auto t = open(path, xbase::Share::exclusive);
  XB_OK(t->reindex());
  expect_clean(path);
}

TEST_F(store_table, ReadOnlyTablesRefuseEveryChange) {
  {
    auto t = open(path);
    xbase::Cursor c(t);
    add_member(c, "000001", "000001", "a", 0);
  }
  auto t = xbase::open_table(path, {xbase::Share::shared, true});
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE((*t)->read_only());
  xbase::Cursor c(*t);
  EXPECT_EQ(c.set_text("name", "b").code(), xbase::Code::read_only);
  EXPECT_EQ(c.append_blank().code(), xbase::Code::read_only);
  EXPECT_EQ(c.mark_deleted().code(), xbase::Code::read_only);
  // A new cursor starts on the first row, and none of the refused calls moved it or altered its
  // text.
  EXPECT_EQ(c.text("name"), "a         ");
}

TEST_F(store_table, AnIndexExpressionTheStoreCannotEvaluateOpensReadOnly) {
  Scratch s;
  std::string p = s.path("upper");
  XB_OK(xbase::create_table(p, member_fields(), {{"un", "UPPER(name)"}}));
  std::string cdx = read_file(p + ".cdx");
  size_t at = cdx.find("UPPER(name)");
  ASSERT_NE(at, std::string::npos);
  // The replacement is also 11 bytes long, so everything after it in the index file stays at its
  // offset.
  cdx.replace(at, 11, "QUUXX(name)");
  write_file(p + ".cdx", cdx);
  auto t = xbase::open_table(p, {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  // The table still opens for reading. Changes are refused because the key for this tag could not
  // be worked out for a new row, and the reason given quotes the expression.
  EXPECT_TRUE((*t)->read_only());
  EXPECT_NE((*t)->read_only_reason().find("QUUXX"), std::string::npos) << (*t)->read_only_reason();
  xbase::Cursor c(*t);
  EXPECT_EQ(c.append_blank().code(), xbase::Code::read_only);
}

TEST_F(store_table, ATagTheStoreCannotEvaluateStillWalksFromAnyRow) {
  {
    auto t = open(path);
    xbase::Cursor c(t);
    add_member(c, "000001", "000003", "c", 0);
    add_member(c, "000001", "000001", "a", 0);
    add_member(c, "000001", "000002", "b", 0);
  }
  std::string cdx = read_file(path + ".cdx");
  size_t at = cdx.find("name");
  ASSERT_NE(at, std::string::npos);
  // Same length again, so the rest of the index file keeps its place.
  cdx.replace(at, 4, "nome");  // a field the table does not have
  write_file(path + ".cdx", cdx);
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  ASSERT_TRUE((*t)->read_only());
  xbase::Cursor c(*t);
  XB_OK(c.set_order("id"));
  // This makes row 3, named "b", current through a tag that can still be evaluated.
  XB_OK(c.seek("000001000002"));
  // The row's key cannot be computed for this tag, so the cursor has to find its place from the
  // stored entries. The steps below prove it did: from "b" on to "c" in row 1, then back over "b"
  // to "a" in row 2.
  XB_OK(c.set_order("name"));  // the order of the stored index, row kept
  XB_OK(c.next());
  EXPECT_EQ(c.recno(), 1u);  // after "b" comes "c"
  XB_OK(c.prev());
  XB_OK(c.prev());
  EXPECT_EQ(c.recno(), 2u);
}

// The table browser copies rows through a scratch table of the same
// structure, whatever the types: every field, memos included, comes through.
TEST(store_table_copy, AnyTablesStructureAndRowsCopyFaithfully) {
  for (const char* name : {"numkey", "worker", "worker_vfp"}) {
    SCOPED_TRACE(name);
    Scratch s;
    // The fixtures are shared by the tests, so they are opened read-only and only the scratch copy
    // is written.
    auto from = xbase::open_table(fixtures() + "/" + name, {xbase::Share::shared, true});
    ASSERT_TRUE(from.ok()) << from.status().to_string();
    std::vector<xbase::FieldSpec> specs;
    for (const xbase::Field& f : (*from)->fields()) specs.push_back({f.name, f.type, f.width, f.decimals});
    XB_OK(xbase::create_table(s.path("ltemp"), specs));
    auto to = xbase::open_table(s.path("ltemp"), {xbase::Share::exclusive, false});
    ASSERT_TRUE(to.ok());
    // Marked rows have to be visited too, or the copy would have fewer rows than its source.
    ShowDeleted show(true);
    xbase::Cursor src(*from), dst(*to);
    XB_OK(src.first());
    while (!src.eof()) {
      std::vector<xbase::FieldValue> values;
      for (const xbase::Field& f : (*from)->fields()) {
        // The raw bytes of a memo field are only a block number in the source's own memo file and
        // would mean nothing in the copy, so the value itself is carried over. Other types are
        // copied byte for byte.
        if (f.type == 'M') values.push_back(xbase::FieldValue::of_memo(f.name, src.memo(f.name)));
        else values.push_back(xbase::FieldValue::of_raw(f.name, std::string(src.record().raw(f.name))));
      }
      XB_OK(dst.append(values));
      if (src.deleted()) {
        // Append creates a live row, so the mark is set afterwards, while the new row is still
        // current.
        XB_OK(dst.mark_deleted());
      }
      XB_OK(src.next());
    }
    std::string a, b;
    XB_OK(xbase::dump_table(fixtures(), name, {}, &a));
    XB_OK(xbase::dump_table(s.dir(), "ltemp", {}, &b));
    // Keeps the lines for rows and fields and cuts each at " offset=", because field offsets may
    // differ between the two tables without any difference in content.
    auto rows = [](const std::string& listing) {
      std::string out;
      std::istringstream in(listing);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("rec ", 0) == 0 || line.rfind("field ", 0) == 0) out += line.substr(0, line.find(" offset=")) + "\n";
      return out;
    };
    std::string want = rows(a), got = rows(b);
    // Memo fields of 10-digit tables become 4-byte ones in the new table.
    size_t at = want.find("field MEMO M 10 0");
    if (at != std::string::npos) want.replace(at, 17, "field MEMO M 4 0");
    EXPECT_EQ(got, want);
  }
}

// Old dBase III tables (version 0x83) keep their memos in a .dbt: blocks of
// 512 bytes, each value ended by 1A.
TEST(store_table_versions, DbaseThreeTablesWithDbtMemosRead) {
  Scratch s;
  // A 32-byte header, two 32-byte field descriptors and one end byte: 97 bytes, with the end mark
  // 0D at index 96.
  std::string h(32 + 2 * 32 + 1, '\0');
  h[0] = char(0x83);
  h[4] = 2;
  h[8] = char(h.size());
  // The row length: delete flag, NAME of 10 and a memo reference of 10 digits.
  h[10] = 1 + 10 + 10;
  h.replace(32, 4, "NAME");
  // Within a descriptor the type sits at byte 11 and the width at byte 16.
  h[32 + 11] = 'C';
  h[32 + 16] = 10;
  h.replace(64, 5, "NOTES");
  h[64 + 11] = 'M';
  h[64 + 16] = 10;
  h[96] = 0x0D;
  // Row 1 refers to memo block 1 as right-aligned digits. Row 2 is marked deleted and has a blank
  // reference, which must read as an empty memo.
  std::string rows = std::string(" first     ") + "         1" + "*second    " + "          " + "\x1A";
  write_file(s.path("old.dbf"), h + rows);
  // Block 0 is the header and names 2 as the next free block, so the text appended below starts at
  // byte 512, which is block 1.
  std::string dbt(512, '\0');
  dbt[0] = 2;
  dbt += "hello\r\nthere\x1A\x1A";
  write_file(s.path("old.dbt"), dbt);
  auto t = xbase::open_table(s.path("old"), {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  EXPECT_EQ((*t)->version(), 0x83);
  xbase::Cursor c(*t);
  XB_OK(c.go(1));
  EXPECT_EQ(c.memo("notes"), "hello\r\nthere");
  XB_OK(c.go(2));
  EXPECT_TRUE(c.deleted());
  EXPECT_EQ(c.memo("notes"), "");
  // and a new value goes to the end of the .dbt
  XB_OK(c.set_memo("notes", "added"));
  EXPECT_EQ(c.memo("notes"), "added");
  // Checks that adding a memo for row 2 did not overwrite the one row 1 refers to.
  XB_OK(c.go(1));
  EXPECT_EQ(c.memo("notes"), "hello\r\nthere");
}

TEST(store_table_versions, VisualFoxProVariantsReadLikeTheirTables) {
  std::string want;
  XB_OK(xbase::dump_table(fixtures(), "worker_vfp", {}, &want));
  for (uint8_t v : {0x31, 0x32}) {
    Scratch s;
    s.copy_fixture("worker_vfp");
    std::string b = read_file(s.path("worker_vfp.dbf"));
    // Only the version byte changes, so the rows and memos must read exactly as in the original
    // fixture.
    b[0] = char(v);
    write_file(s.path("worker_vfp.dbf"), b);
    std::string got;
    XB_OK(xbase::dump_table(s.dir(), "worker_vfp", {}, &got));
    // The listing is compared from reccount.header on; the part before it is left out.
    EXPECT_EQ(got.substr(got.find("reccount.header")), want.substr(want.find("reccount.header"))) << int(v);
  }
}

TEST(store_table_versions, VarcharLengthsAndNullFlagsOfVisualFoxPro) {
  Scratch s;
  std::string path = s.path("vfp");
  XB_OK(xbase::create_table(path, {{"code", 'C', 4, 0}, {"note", 'V', 10, 0}, {"day", 'D', 8, 0}}));
  {
    auto t = xbase::open_table(path, {});
    ASSERT_TRUE(t.ok());
    // The field was not in the list given to create_table. It is added at the end because a 'V'
    // field needs a bit per row to tell whether its length is stored.
    ASSERT_EQ((*t)->fields().back().name, "_NULLFLAGS");
    xbase::Cursor c(*t);
    XB_OK(c.append({xbase::FieldValue::of_text("code", "A1"), xbase::FieldValue::of_text("note", "short"),
                    xbase::FieldValue::of_text("day", "20240229")}));
    // Ten bytes fill the field completely, leaving no byte for a length, while "short" needs one
    // to read back without padding. Both cases must survive.
    XB_OK(c.append({xbase::FieldValue::of_text("note", "ten bytes!")}));
    // February 29 exists in 2024 and is accepted above; February 30 is refused.
    EXPECT_EQ(c.set_text("day", "20240230").code(), xbase::Code::invalid_argument);
    XB_OK(c.go(1));
    EXPECT_EQ(c.text("note"), "short");
    EXPECT_EQ(c.text("day"), "20240229");
    XB_OK(c.go(2));
    EXPECT_EQ(c.text("note"), "ten bytes!");
    EXPECT_EQ(c.text("day"), "");
  }
  // Make CODE nullable by hand: its null bit comes first, NOTE's length bit
  // after it; row 1 gets CODE null.
  std::string b = read_file(path + ".dbf");
  // Byte 18 of the first field descriptor holds the field's flags, and 0x02 means it may be null.
  b[32 + 18] = 0x02;
  size_t header = size_t(uint8_t(b[8]) | (uint8_t(b[9]) << 8));
  // Skips the delete flag, CODE, NOTE and DAY of row 1 to reach its flag byte.
  size_t nullflags = header + 1 + 4 + 10 + 8;
  // Bit 0 is now CODE's null flag and bit 1 NOTE's length flag. NOTE's bit was bit 0 before CODE
  // became nullable, so both are set to keep "short" readable.
  b[nullflags] = char(0x01 | 0x02);
  write_file(path + ".dbf", b);
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  xbase::Cursor c(*t);
  XB_OK(c.go(1));
  EXPECT_TRUE(c.is_null("code"));
  EXPECT_FALSE(c.is_null("note"));
  EXPECT_EQ(c.text("note"), "short");
  // Only bit 0 may be cleared here: losing bit 1 would spoil the length of NOTE, which is checked
  // again below.
  XB_OK(c.set_text("code", "B2"));  // a value clears the null flag
  EXPECT_FALSE(c.is_null("code"));
  EXPECT_EQ(c.text("note"), "short");
}

class store_memo : public ::testing::Test {
 protected:
  void SetUp() override {
    path = scratch.path("daymemo");
    XB_OK(xbase::create_table(path, {{"date", 'C', 10, 0}, {"memo", 'M', 0, 0}}, {{"daymemo", "date"}}));
  }
  // The first four bytes of the .fpt hold the number of the next free block, high byte first.
  // Watching it shows whether a write reused its blocks or took new ones.
  uint32_t next_free() {
    std::string h = read_file(path + ".fpt");
    return (uint32_t(uint8_t(h[0])) << 24) | (uint32_t(uint8_t(h[1])) << 16) | (uint32_t(uint8_t(h[2])) << 8) |
           uint8_t(h[3]);
  }
  Scratch scratch;
  std::string path;
};

TEST_F(store_memo, ValuesAreBytesOfAnyLengthAndReuseTheirBlocksWhenTheyFit) {
  auto t = open(path);
  xbase::Cursor c(t);
  // The length is given because the value contains a zero byte, which would otherwise end it. The
  // literal is split before "end" because the e would be read as part of the hex escape.
  std::string odd("bytes\0\x1A\r\n\xB0\xA1" "end", 14);
  XB_OK(c.append({xbase::FieldValue::of_text("date", "2024.01.01"), xbase::FieldValue::of_memo("memo", odd)}));
  EXPECT_EQ(c.memo("memo"), odd);
  // Blocks are 64 bytes and the 512-byte header takes 8 of them. The value needs 8 + 14 = 22
  // bytes, so it uses block 8 and the next free one is 9.
  EXPECT_EQ(next_free(), 9u);
  XB_OK(c.set_memo("memo", std::string(56, 'x')));  // 8 + 56 bytes: still one block, in place
  EXPECT_EQ(next_free(), 9u);
  // 8 + 57 = 65 bytes no longer fit one block, so blocks 9 and 10 are taken and 11 is next.
  XB_OK(c.set_memo("memo", std::string(57, 'y')));  // two blocks: moves to the end
  EXPECT_EQ(next_free(), 11u);
  XB_OK(c.set_memo("memo", "short"));  // back into the two blocks it has
  EXPECT_EQ(next_free(), 11u);
  EXPECT_EQ(c.memo("memo"), "short");
  std::string big(100000, 'z');
  // Starts at block 11, the next free one, which is where the file size expected below comes from.
  XB_OK(c.append({xbase::FieldValue::of_memo("memo", big)}));
  EXPECT_EQ(c.memo("memo"), big);
  XB_OK(c.go(1));
  EXPECT_EQ(c.text("memo"), "short");
  XB_OK(c.set_memo("memo", ""));
  EXPECT_EQ(c.memo("memo"), "");
  // the memo file ends right after the last value
  EXPECT_EQ(fs::file_size(path + ".fpt"), uint64_t(11) * 64 + 8 + big.size());
  // Memo values are accepted only by memo fields.
  EXPECT_EQ(c.set_memo("date", "x").code(), xbase::Code::invalid_argument);
  expect_clean(path);
}

TEST_F(store_memo, ATableWithAMemoFieldIsUnusableWithoutItsMemoFile) {
  fs::remove(path + ".fpt");
  auto t = xbase::open_table(path, {});
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.status().code(), xbase::Code::not_found);
  // The message has to name the missing file, since not_found alone could just as well mean the
  // table.
  EXPECT_NE(t.status().message().find("daymemo.fpt"), std::string::npos) << t.status().message();
}

}  // namespace
