// Damaged files give a clear Code::corrupt, never a crash, a hang or
// garbage; a write cut off at any point leaves a table that opens, and a
// reindex makes it whole.
#include <filesystem>
#include <gtest/gtest.h>

#include <random>

#include "xbase/cdx.h"
#include "xbase/io.h"
#include "xbase/table.h"
#include "xbase/table_tools.h"
#include "fault_fs.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

void flip(const std::string& path, size_t off, uint8_t value) {
  std::string b = read_file(path);
  ASSERT_LT(off, b.size());
  b[off] = char(value);
  write_file(path, b);
}

std::string listing(const std::string& dir, const std::string& table, xbase::Status* s) {
  std::string out;
  *s = xbase::dump_table(dir, table, {}, &out);
  return out;
}

// ---- table and memo files damaged on disk

struct HeaderCase {
  const char* what;
  size_t offset;
  uint8_t value;
  xbase::Code code;
};

TEST(store_corrupt, DamagedTableHeadersAreCorruptWithAClearMessage) {
  // worker: version F5, 4 fields, header 162 bytes, rows of 36 bytes, 25 rows.
  const HeaderCase cases[] = {
      {"version byte", 0, 0x99, xbase::Code::corrupt},
      {"version of a dBase IV table", 0, 0x8B, xbase::Code::unsupported},
      {"record count beyond the file", 6, 0x01, xbase::Code::corrupt},
      {"header length too small", 8, 0x10, xbase::Code::corrupt},
      {"header length past the end", 9, 0x7F, xbase::Code::corrupt},
      {"record length", 10, 0x25, xbase::Code::corrupt},
      {"field type", 32 + 11, 'X', xbase::Code::corrupt},
      {"field width", 32 + 16, 0, xbase::Code::corrupt},
      {"logical width", 32 + 32 + 11, 'L', xbase::Code::corrupt},
      {"field name", 32, 0x01, xbase::Code::corrupt},
      {"end of the field list", 32 + 4 * 32, 'A', xbase::Code::corrupt},
      {"memo pointer width", 32 + 3 * 32 + 16, 7, xbase::Code::corrupt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.copy_fixture("worker");
    flip(s.path("worker.dbf"), c.offset, c.value);
    auto t = xbase::open_table(s.path("worker"), {});
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.status().code(), c.code) << t.status().to_string();
    EXPECT_NE(t.status().message().find("worker.dbf"), std::string::npos) << t.status().message();
  }
}

TEST(store_corrupt, CutShortTablesAreCorrupt) {
  std::string whole = read_file(fixtures() + "/member1.dbf");  // header 194, rows of 32
  for (size_t size : {size_t(0), size_t(20), size_t(100), size_t(193), size_t(194 + 32 * 300 + 5)}) {
    SCOPED_TRACE(size);
    Scratch s;
    write_file(s.path("member1.dbf"), whole.substr(0, size));
    auto t = xbase::open_table(s.path("member1"), {});
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.status().code(), xbase::Code::corrupt) << t.status().to_string();
  }
}

TEST(store_corrupt, EveryByteOfAHeaderFlippedNeverCrashesAndNeverListsWrongFields) {
  const std::string good = read_file(fixtures() + "/worker.dbf");
  const std::string fpt = read_file(fixtures() + "/worker.fpt");
  Scratch s;
  int refused = 0, opened = 0;
  for (size_t off = 0; off < 162; ++off) {
    std::string bad = good;
    bad[off] = char(uint8_t(bad[off]) ^ 0xFF);
    write_file(s.path("worker.dbf"), bad);
    write_file(s.path("worker.fpt"), fpt);
    xbase::Status st;
    std::string out = listing(s.dir(), "worker", &st);
    if (st.ok()) {
      ++opened;
      // A table that still opens lists 25 rows of the right length.
      EXPECT_NE(out.find("recordlen 36\n"), std::string::npos) << "offset " << off;
    } else {
      ++refused;
      EXPECT_TRUE(st.code() == xbase::Code::corrupt || st.code() == xbase::Code::unsupported) << off << ": " << st.to_string();
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(opened, 0);  // bytes the format leaves unused
}

TEST(store_corrupt, DamagedMemoFilesAreCorrupt) {
  // worker.fpt: blocks of 64; row 2 holds "ok" at the block its pointer says.
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    bool at_open;
  };
  const Case cases[] = {
      {"next free block 0", 3, 0x00, true},
      {"next free block far past the end", 1, 0x7F, true},
      {"block size 0", 7, 0x00, true},
      {"memo type", 8 * 64 + 3, 0x09, false},
      {"memo length past the end", 8 * 64 + 4, 0x7F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.copy_fixture("worker");
    flip(s.path("worker.fpt"), c.offset, c.value);
    auto t = xbase::open_table(s.path("worker"), {});
    if (c.at_open) {
      ASSERT_FALSE(t.ok());
      EXPECT_EQ(t.status().code(), xbase::Code::corrupt) << t.status().to_string();
      EXPECT_NE(t.status().message().find("worker.fpt"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    xbase::Cursor cur(*t);
    // The first memo (block 8) belongs to row 2.
    XB_OK(cur.go(2));
    auto m = cur.read_memo("memo");
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.status().code(), xbase::Code::corrupt) << m.status().to_string();
    std::vector<std::string> problems;
    EXPECT_FALSE(xbase::check_table(s.path("worker"), &problems).ok());
  }
}

TEST(store_corrupt, ACutShortMemoFileIsCorrupt) {
  Scratch s;
  s.copy_fixture("worker");
  const std::string fpt = read_file(s.path("worker.fpt"));
  // Cut in half: the header promises blocks the file does not have.
  write_file(s.path("worker.fpt"), fpt.substr(0, fpt.size() / 2));
  {
    auto t = xbase::open_table(s.path("worker"), {});
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.status().code(), xbase::Code::corrupt);
    EXPECT_NE(t.status().message().find("worker.fpt"), std::string::npos) << t.status().message();
  }
  // The last value cut short: the table opens, that value is corrupt.
  write_file(s.path("worker.fpt"), fpt.substr(0, fpt.size() - 100));
  auto t = xbase::open_table(s.path("worker"), {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  xbase::Cursor c(*t);
  int lost = 0;
  for (uint32_t r = 1; r <= 25; ++r) {
    XB_OK(c.go(r));
    auto m = c.read_memo("memo");
    if (!m.ok()) {
      EXPECT_EQ(m.status().code(), xbase::Code::corrupt);
      ++lost;
    }
  }
  EXPECT_EQ(lost, 1);
  std::vector<std::string> problems;
  EXPECT_FALSE(xbase::check_table(s.path("worker"), &problems).ok());
}

TEST(store_corrupt, RandomFlipsInTheMemoFileNeverCrash) {
  const std::string fpt = read_file(fixtures() + "/worker.fpt");
  std::mt19937 rng(11);
  Scratch s;
  s.copy_fixture("worker");
  for (int i = 0; i < 300; ++i) {
    std::string bad = fpt;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] ^= char(1 + rng() % 255);
    write_file(s.path("worker.fpt"), bad);
    xbase::Status st;
    listing(s.dir(), "worker", &st);
    if (!st.ok()) {
      EXPECT_EQ(st.code(), xbase::Code::corrupt) << st.to_string();
    }
    std::vector<std::string> problems;
    xbase::check_table(s.path("worker"), &problems);
  }
}

// ---- writes cut off at every point

// What one workstation does in a day, shared: appends with memos, changes of
// key fields and memos, deletions.
xbase::Status shared_day(const std::string& path) {
  auto t = xbase::open_table(path, {xbase::Share::shared, false});
  if (!t.ok()) return t.status();
  xbase::Cursor c(*t);
  for (int i = 0; i < 12; ++i) {
    std::string id2 = std::to_string(100000 + i * 7 % 12);
    xbase::Status s = c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                             xbase::FieldValue::of_text("name", i % 2 ? kFive : kHong),
                             xbase::FieldValue::of_number("bounus", i * 10),
                             xbase::FieldValue::of_memo("memo", std::string(size_t(20 + i * 9), char('a' + i)))});
    if (!s.ok()) return s;
    if (i % 3 == 2) {
      if (!(s = c.go(uint32_t(i))).ok()) return s;
      s = c.replace({xbase::FieldValue::of_text("id2", "9" + id2.substr(1)),
                     xbase::FieldValue::of_memo("memo", std::string(size_t(10 + i * 13), 'z'))});
      if (!s.ok()) return s;
    }
    if (i % 4 == 3 && !(s = c.mark_deleted()).ok()) return s;
  }
  return xbase::Status::Ok();
}

// Exclusive work: appends and changes (count and index written late), then
// the database check's pack, a new tag and a reindex.
xbase::Status maintenance(const std::string& path) {
  auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
  if (!t.ok()) return t.status();
  xbase::Status s;
  {
    xbase::Cursor c(*t);
    for (int i = 0; i < 6 && s.ok(); ++i) {
      s = c.append({xbase::FieldValue::of_text("id1", "000002"), xbase::FieldValue::of_text("id2", std::to_string(100 + i)),
                    xbase::FieldValue::of_memo("memo", std::string(size_t(30 * i), 'e'))});
      if (s.ok() && i % 2) s = c.set_text("name", kFive);
    }
    if (!s.ok()) return s;
  }
  s = (*t)->pack();
  if (s.ok()) s = (*t)->add_tag({"bon", "bounus", "", true});
  if (s.ok()) s = (*t)->reindex();
  return s;
}

void make_base(const std::string& path) {
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 10, 0},
                                {"bounus", 'N', 7, 0}, {"memo", 'M', 0, 0}},
                         {{"id", "id1+id2"}, {"name", "name", "", true}}));
  XB_OK(shared_day(path));
}

void cut_off_everywhere(xbase::Status (*work)(const std::string&)) {
  Scratch s;
  std::string base = s.path("base");
  make_base(base);
  std::string path = s.path("member1");
  auto fresh = [&] {
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) copy_over(base + ext, path + ext);
    for (const char* ext : {".dbf.new", ".cdx.new"}) fs::remove(path + ext);
  };
  FaultFs counting;
  fresh();
  {
    UseFs use(&counting);
    XB_OK(work(path));
  }
  ASSERT_GT(counting.changes, 10);
  for (long n = 1; n <= counting.changes; ++n) {
    SCOPED_TRACE("cut off at change " + std::to_string(n));
    fresh();
    FaultFs faulty;
    faulty.fail_at = n;
    faulty.cut = n % 2 == 1;
    {
      UseFs use(&faulty);
      EXPECT_FALSE(work(path).ok());
    }
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    XB_OK((*t)->reindex());
    (*t)->close();
    t = {xbase::Status()};
    std::vector<std::string> problems;
    xbase::Status st = xbase::check_table(path, &problems);
    std::string all;
    for (auto& p : problems) all += p + "\n";
    EXPECT_TRUE(st.ok()) << all;
  }
}

TEST(store_faults, SharedWritesCutOffAtAnyPointLeaveATableThatOpens) { cut_off_everywhere(shared_day); }

TEST(store_faults, MaintenanceCutOffAtAnyPointLeavesATableThatOpens) { cut_off_everywhere(maintenance); }

// The index pages as they stand on disk, checked without rebuilding them.
std::vector<std::string> index_problems(const std::string& dbf) {
  std::vector<std::string> problems;
  auto t = xbase::open_table(dbf);
  if (!t.ok()) return {t.status().to_string()};
  std::vector<xbase::Field> fields = (*t)->fields();
  (*t)->close();
  auto f = xbase::FileSystem::os().open(dbf.substr(0, dbf.size() - 4) + ".cdx", {false, false, false});
  if (!f.ok()) return {f.status().to_string()};
  auto cdx = xbase::CdxFile::open(f->get(), fields);
  if (!cdx.ok()) return {cdx.status().to_string()};
  (*cdx)->check(&problems);
  return problems;
}

// Shared appends that split index pages all the time (keys arrive out of
// order), each tried with the disk filling up at every one of its writes: the
// failing append reports it, and the index on disk stays a valid index
// (new pages are written before any page links to them).
TEST(store_faults, AFailedIndexWriteLeavesTheOldIndexValid) {
  Scratch s;
  const std::string path = s.path("member1.dbf");
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 40, 0}},
                            {{"id", "id1+id2"}, {"name", "name"}}));
  auto append = [&](xbase::Cursor& c, int i) {
    const std::string id2 = std::to_string(100000 + (i * 7919) % 100000);
    return c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                     xbase::FieldValue::of_text("name", std::string(30, char('a' + i % 26)) + id2)});
  };
  int next = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (long n = 1;; ++n) {
      const std::string cdx = path.substr(0, path.size() - 4) + ".cdx";
      copy_over(path, path + ".keep");
      copy_over(cdx, cdx + ".keep");
      FaultFs faulty;
      faulty.fail_at = n;
      faulty.cut = n % 2 == 0;
      faulty.full_disk = true;
      xbase::Status st;
      {
        UseFs use(&faulty);
        auto t = xbase::open_table(path);
        ASSERT_TRUE(t.ok()) << t.status().to_string();
        xbase::Cursor c(*t);
        st = append(c, next);
        c = xbase::Cursor(*t);
        (*t)->close();
      }
      const std::vector<std::string> problems = index_problems(path);
      std::string all;
      for (const auto& p : problems) all += p + "\n";
      ASSERT_TRUE(problems.empty()) << "disk failed at write " << n << ":\n" << all;
      if (st.ok()) {
        // Reported as done only when the row is in the index too.
        auto t = xbase::open_table(path);
        xbase::Cursor c(*t);
        XB_OK(c.set_order("id"));
        XB_OK(c.seek("000001" + std::to_string(100000 + (next * 7919) % 100000)));
        EXPECT_TRUE(c.found()) << "write " << n;
        c = xbase::Cursor(*t);
        (*t)->close();
        break;  // this append needed fewer writes: on to the next
      }
      // Put the table back as it was before the failed append and try the next point.
      copy_over(path + ".keep", path);
      copy_over(cdx + ".keep", cdx);
    }
    ++next;
    for (int k = 0; k < 9; ++k, ++next) {  // grow the tree between the rounds
      auto t = xbase::open_table(path);
      xbase::Cursor c(*t);
      XB_OK(append(c, next));
      c = xbase::Cursor(*t);
      (*t)->close();
    }
  }
}

// The disk fills up while an append writes its row, shared and exclusive:
// the append reports it, and no torn row is left past the counted ones, so
// the table checks clean and other xBase programs read it.
TEST(store_faults, AnAppendOnAFullDiskLeavesNoTornRow) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    Scratch s;
    const std::string path = s.path("member1.dbf");
    XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 200, 0}},
                              {{"id", "id1+id2"}}));
    auto append = [](xbase::Cursor& c, const char* id2) {
      return c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                       xbase::FieldValue::of_text("name", std::string(200, 'x'))});
    };
    {
      auto t = xbase::open_table(path);
      xbase::Cursor c(*t);
      XB_OK(append(c, "000001"));
      c = xbase::Cursor(*t);
      (*t)->close();
    }
    const auto before = std::filesystem::file_size(path);
    {
      FaultFs full;
      full.fail_at = 1;  // the row's own write: half of it reaches the disk
      full.cut = true;
      full.full_disk = true;
      UseFs use(&full);
      auto t = xbase::open_table(path, {exclusive ? xbase::Share::exclusive : xbase::Share::shared, false});
      ASSERT_TRUE(t.ok()) << t.status().to_string();
      xbase::Cursor c(*t);
      EXPECT_FALSE(append(c, "000002").ok());
      c = xbase::Cursor(*t);
      (*t)->close();
    }
    EXPECT_EQ(std::filesystem::file_size(path), before);
    std::vector<std::string> problems;
    std::string all;
    EXPECT_TRUE(xbase::check_table(path, &problems).ok()) << [&] {
      for (const auto& p : problems) all += p + "\n";
      return all;
    }();
  }
}

// A writer that dies between its row and its index entries (a killed
// workstation) leaves the row out of the index; the next append, under the
// append lock, puts it in first, so seeks find it and no number taken from
// the index repeats its key.
TEST(store_faults, AnAppendKilledBeforeItsIndexIsIndexedByTheNextAppend) {
  Scratch s;
  const std::string path = s.path("member1.dbf");
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 10, 0}},
                            {{"id", "id1+id2"}, {"name", "name"}}));
  auto append = [&](const char* id2) {
    auto t = xbase::open_table(path);
    xbase::Cursor c(*t);
    xbase::Status st = c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2)});
    c = xbase::Cursor(*t);
    (*t)->close();
    return st;
  };
  XB_OK(append("000001"));
  {
    FaultFs dies;
    dies.fail_at = 3;  // the row and the count are written, the index is not
    UseFs use(&dies);
    EXPECT_FALSE(append("000002").ok());
  }
  std::vector<std::string> problems;
  EXPECT_FALSE(xbase::check_table(path, &problems).ok());  // the row the index lacks
  XB_OK(append("000003"));
  problems.clear();
  std::string all;
  EXPECT_TRUE(xbase::check_table(path, &problems).ok()) << [&] {
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
  auto t = xbase::open_table(path);
  xbase::Cursor c(*t);
  XB_OK(c.set_order("id"));
  XB_OK(c.seek("000001000002"));
  EXPECT_TRUE(c.found());
  XB_OK(c.last());
  EXPECT_EQ(c.text("id2"), "000003");
}

}  // namespace
