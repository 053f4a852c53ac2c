// Filters served from tags: a cursor whose equalities fix the leading key
// fields of a tag walks only that range, and sees exactly the rows, in the
// same order, that a walk over the whole table with the same conditions as a
// plain predicate sees.
#include <gtest/gtest.h>

#include <random>

#include "fault_fs.h"
#include "store_test_util.h"
#include "xbase/table.h"

using namespace storetest;

namespace {

std::string pad(std::string s, size_t w) {
  s.resize(w, ' ');
  return s;
}
std::string six(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%06d", n);
  return b;
}
std::string day(int d) {
  char b[16];
  std::snprintf(b, sizeof b, "2024.01.%02d", d);
  return b;
}
std::string four(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%4d", n);
  return b;
}

// Order lines of visits: customers 1..9, days 1..12, visit numbers 1..3.
void make_lines(const std::string& path, int rows, unsigned seed) {
  XB_OK(xbase::create_table(path,
                            {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"ymd", 'C', 10, 0}, {"workno", 'C', 4, 0},
                             {"done", 'N', 1, 0}},
                            {{"ymd", "ymd", "", true},
                             {"id", "id1+id2+ymd", "", true},
                             {"visit", "ymd+workno"},
                             {"open", "ymd", "done=0"},
                             {"first", "ymd", "", false, true}}));
  auto t = xbase::open_table(path, {xbase::Share::exclusive});
  ASSERT_TRUE(t.ok());
  xbase::Cursor c(*t);
  std::mt19937 rng(seed);
  for (int i = 0; i < rows; ++i) {
    XB_OK(c.append({xbase::FieldValue::of_text("id1", "000001"),
                    xbase::FieldValue::of_text("id2", six(1 + int(rng() % 9))),
                    xbase::FieldValue::of_text("ymd", day(1 + int(rng() % 12))),
                    xbase::FieldValue::of_text("workno", four(1 + int(rng() % 3))),
                    xbase::FieldValue::of_number("done", double(rng() % 2))}));
    if (rng() % 7 == 0) XB_OK(c.mark_deleted());
  }
  XB_OK((*t)->close());
}

struct Eq {
  const char* field;
  std::string value;
};

bool plain_match(const xbase::RecordRef& r, const std::vector<Eq>& eqs) {
  for (const Eq& e : eqs)
    if (!xbase::text_equal(r.raw(e.field), e.value)) return false;
  return true;
}

std::vector<uint32_t> walk(xbase::Cursor& c, bool forward) {
  std::vector<uint32_t> out;
  EXPECT_TRUE((forward ? c.first() : c.last()).ok());
  while (!c.eof() && !c.bof()) {
    out.push_back(c.recno());
    EXPECT_TRUE((forward ? c.next() : c.prev()).ok());
  }
  return out;
}

// The same conditions, once as equalities the store may serve from a tag
// and once as a plain predicate it must test on every row.
void filter_both(xbase::Cursor& ranged, xbase::Cursor& full, const std::vector<Eq>& eqs, xbase::Predicate rest) {
  std::vector<xbase::FieldEquals> terms;
  for (const Eq& e : eqs) terms.push_back(xbase::FieldEquals::fixed(e.field, e.value));
  ranged.set_filter(terms, rest);
  full.set_filter([eqs, rest](const xbase::RecordRef& r) { return plain_match(r, eqs) && (!rest || rest(r)); });
}

struct Case {
  const char* what;
  const char* order;
  std::vector<Eq> eqs;
  bool only_open;
};

TEST(store_range, RowsAndOrderAreThoseOfAWalkOverTheWholeTable) {
  Scratch dir;
  const std::string path = dir.path("lines.dbf");
  make_lines(path, 3000, 7);
  const std::vector<Case> cases = {
      {"a day in stored order", "", {{"ymd", day(5)}}, false},
      {"a visit in stored order, open lines", "", {{"ymd", day(5)}, {"workno", four(2)}}, true},
      {"a customer in stored order", "", {{"id1", "000001"}, {"id2", six(3)}}, false},
      {"a customer in date order (descending tag)", "ymd", {{"id1", "000001"}, {"id2", six(3)}}, false},
      {"a customer under its own tag", "id", {{"id1", "000001"}, {"id2", six(4)}}, false},
      {"a customer's day under its own tag", "id", {{"id2", six(4)}, {"id1", "000001"}, {"ymd", day(7)}}, false},
      {"a shop under the customer tag (one field)", "id", {{"id1", "000001"}}, false},
      {"a customer number begun, not whole", "id", {{"id1", "000001"}, {"id2", "00000"}}, false},
      {"a day's visits under the visit tag", "visit", {{"ymd", day(2)}}, true},
      {"a day begun under the visit tag", "visit", {{"ymd", "2024.01.1"}}, false},
      {"a tag with a FOR condition is walked whole", "open", {{"ymd", day(3)}}, false},
      {"a unique tag is walked whole", "first", {{"ymd", day(3)}}, false},
      {"a day that has no rows", "visit", {{"ymd", day(30)}}, false},
      {"a value wider than its field", "", {{"workno", "12345"}}, false},
      {"a shop that has no rows", "id", {{"id1", "000002"}}, false},
  };
  auto t = xbase::open_table(path);
  ASSERT_TRUE(t.ok());
  for (bool deleted : {false, true}) {
    xbase::set_deleted_visible(deleted);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (deleted ? ", deleted rows shown" : ""));
      xbase::Cursor ranged(*t), full(*t);
      XB_OK(ranged.set_order(k.order));
      XB_OK(full.set_order(k.order));
      xbase::Predicate open;
      if (k.only_open) open = [](const xbase::RecordRef& r) { return r.number("done") == 0; };
      filter_both(ranged, full, k.eqs, open);
      EXPECT_EQ(walk(ranged, true), walk(full, true));
      EXPECT_EQ(walk(ranged, false), walk(full, false));
    }
  }
  xbase::set_deleted_visible(false);
}

TEST(store_range, SeeksAndSkipsStayInsideTheRange) {
  Scratch dir;
  const std::string path = dir.path("lines.dbf");
  make_lines(path, 800, 3);
  auto t = xbase::open_table(path);
  ASSERT_TRUE(t.ok());
  xbase::Cursor ranged(*t), full(*t);
  XB_OK(ranged.set_order("visit"));
  XB_OK(full.set_order("visit"));
  filter_both(ranged, full, {{"ymd", day(4)}}, {});
  // Seeks: before the range, into it, a visit inside it, past it, empty.
  for (std::string key : {std::string("2024"), day(4), day(4) + four(3), day(5), day(3) + four(1), std::string()}) {
    SCOPED_TRACE("seek '" + key + "'");
    XB_OK(ranged.seek(key));
    XB_OK(full.seek(key));
    EXPECT_EQ(ranged.found(), full.found());
    EXPECT_EQ(ranged.recno(), full.recno());
    EXPECT_EQ(ranged.eof(), full.eof());
    XB_OK(ranged.seek_nearest(key));
    XB_OK(full.seek_nearest(key));
    EXPECT_EQ(ranged.recno(), full.recno());
  }
  // From a row outside the range (go ignores filters) a step lands where a
  // whole walk lands.
  for (uint32_t r : {1u, 200u, 799u}) {
    for (bool forward : {true, false}) {
      XB_OK(ranged.go(r));
      XB_OK(full.go(r));
      XB_OK(forward ? ranged.next() : ranged.prev());
      XB_OK(forward ? full.next() : full.prev());
      EXPECT_EQ(ranged.recno(), full.recno()) << "from row " << r << (forward ? " forward" : " back");
      EXPECT_EQ(ranged.eof(), full.eof());
      EXPECT_EQ(ranged.bof(), full.bof());
    }
  }
}

// The main screen's lists: a filter that follows another cursor's row.
TEST(store_range, AFilterThatFollowsAnotherCursorWalksTheRangeOfItsRowAtEachMove) {
  Scratch dir;
  const std::string path = dir.path("lines.dbf");
  make_lines(path, 1500, 11);
  auto t = xbase::open_table(path);
  ASSERT_TRUE(t.ok());
  xbase::Cursor visit(*t), ranged(*t), full(*t);
  XB_OK(visit.set_order("visit"));
  xbase::Cursor* v = &visit;
  ranged.set_filter({{"ymd", [v] { return v->text("ymd"); }}, {"workno", [v] { return v->text("workno"); }}},
                    [](const xbase::RecordRef& r) { return r.number("done") == 1; });
  full.set_filter([v](const xbase::RecordRef& r) {
    return r.raw("ymd") == v->text("ymd") && r.raw("workno") == v->text("workno") && r.number("done") == 1;
  });
  for (uint32_t r : {10u, 500u, 1200u}) {
    XB_OK(visit.go(r));
    EXPECT_EQ(walk(ranged, true), walk(full, true)) << "visit of row " << r;
    // The visit moves while the list stands on a row: the next move follows.
    XB_OK(ranged.first());
    XB_OK(full.first());
    XB_OK(visit.go(r + 7));
    XB_OK(ranged.next());
    XB_OK(full.next());
    EXPECT_EQ(ranged.recno(), full.recno());
  }
}

// Changes made through the cursors while the range is walked: rows moved
// into and out of the range, appended and deleted.
TEST(store_range, ChangesWhileWalkingAreSeenAsByAWholeWalk) {
  Scratch dir;
  const std::string path = dir.path("lines.dbf");
  make_lines(path, 600, 5);
  for (const char* order : {"", "ymd", "id"}) {
    SCOPED_TRACE(std::string("order '") + order + "'");
    auto t = xbase::open_table(path);
    ASSERT_TRUE(t.ok());
    xbase::Cursor ranged(*t), full(*t), writer(*t);
    XB_OK(ranged.set_order(order));
    XB_OK(full.set_order(order));
    filter_both(ranged, full, {{"id1", "000001"}, {"id2", six(2)}}, {});
    std::mt19937 rng(42);
    XB_OK(ranged.first());
    XB_OK(full.first());
    for (int step = 0; step < 300; ++step) {
      switch (rng() % 4) {
        case 0:
          XB_OK(writer.append({xbase::FieldValue::of_text("id1", "000001"),
                               xbase::FieldValue::of_text("id2", six(1 + int(rng() % 3))),
                               xbase::FieldValue::of_text("ymd", day(1 + int(rng() % 12)))}));
          break;
        case 1:
          XB_OK(writer.go(1 + rng() % 600));
          XB_OK(writer.set_text("id2", six(1 + int(rng() % 3))));
          break;
        case 2:
          XB_OK(writer.go(1 + rng() % 600));
          XB_OK(writer.set_text("ymd", day(1 + int(rng() % 12))));
          break;
        default:
          XB_OK(writer.go(1 + rng() % 600));
          XB_OK(rng() % 2 ? writer.mark_deleted() : writer.recall());
      }
      bool forward = rng() % 3 != 0;
      ASSERT_NO_FATAL_FAILURE(step_both(ranged, full, forward));
      ASSERT_EQ(ranged.recno(), full.recno()) << "step " << step;
      ASSERT_EQ(ranged.eof(), full.eof());
    }
    EXPECT_EQ(walk(ranged, true), walk(full, true));
  }
}

}  // namespace

namespace {

struct UseFs {
  explicit UseFs(xbase::FileSystem* fs) { xbase::set_filesystem(fs); }
  ~UseFs() { xbase::set_filesystem(nullptr); }
};

// What a walk costs where rows come in blocks: a range reads the blocks of
// its rows, a list that shows nothing reads no row, a second whole walk
// reads nothing while the table stands still, and one after a change reads
// the table again.
TEST(store_range, WalksReadOnlyWhatTheyMustInBlocks) {
  Scratch dir;
  const std::string path = dir.path("days.dbf");
  XB_OK(xbase::create_table(path, {{"ymd", 'C', 10, 0}, {"n", 'N', 5, 0}}, {{"ymd", "ymd", "", true}}));
  const uint32_t kRows = 30000;
  {
    auto t = xbase::open_table(path, {xbase::Share::exclusive});
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(*t);
    // Days one after the other, as a salon's lines are appended.
    for (uint32_t i = 0; i < kRows; ++i)
      XB_OK(c.append({xbase::FieldValue::of_text("ymd", day(1 + int(i * 20 / kRows))),
                      xbase::FieldValue::of_number("n", double(i % 1000))}));
  }
  storetest::FaultFs fs;
  UseFs use(&fs);
  auto t = xbase::open_table(path);
  ASSERT_TRUE(t.ok());
  const uint64_t table_bytes = uint64_t(kRows) * 16u;
  xbase::Cursor c(*t), writer(*t);
  fs.bytes_read = 0;
  c.set_filter({xbase::FieldEquals::fixed("ymd", day(7))});
  EXPECT_EQ(walk(c, true).size(), kRows / 20);
  EXPECT_LT(fs.bytes_read, table_bytes / 3) << "a day read like the whole table";
  fs.bytes_read = 0;
  c.filter_out_all();
  EXPECT_TRUE(walk(c, true).empty());
  EXPECT_TRUE(walk(c, false).empty());
  EXPECT_LT(fs.bytes_read, 64u);
  c.set_filter([](const xbase::RecordRef& r) { return r.number("n") == 7; });
  fs.bytes_read = 0;
  EXPECT_EQ(walk(c, true).size(), kRows / 1000);
  EXPECT_GT(fs.bytes_read, table_bytes / 2);
  fs.bytes_read = 0;
  EXPECT_EQ(walk(c, true).size(), kRows / 1000);
  EXPECT_LT(fs.bytes_read, 1024u) << "the blocks were not kept";
  XB_OK(writer.go(5));
  XB_OK(writer.set_number("n", 7));
  fs.bytes_read = 0;
  EXPECT_EQ(walk(c, true).size(), kRows / 1000 + 1);
  EXPECT_GT(fs.bytes_read, table_bytes / 2) << "blocks kept over a change";
}

}  // namespace
