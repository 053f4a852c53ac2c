// Keeping tags up to date key by key: long random runs of inserts and
// removes checked against a model, walkers that keep their place while the
// tree changes under them, the free-page list, and shared-use refresh.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "index_support.h"
#include "mem_file.h"

namespace xbase::testing {
namespace {

using Model = std::set<std::pair<std::string, uint32_t>>;

struct Shape {
  const char* name;
  int key_length;
  char key_type;
  bool descending;
  bool unique;
  int distinct;        // number of different keys (0: nearly all different)
  uint32_t first_rec;  // record numbers start here
};

std::string random_key(std::mt19937& rng, const Shape& s) {
  const uint8_t pad = s.key_type == 'C' ? ' ' : 0;
  std::string k(size_t(s.key_length), char(pad));
  if (s.distinct > 0) {
    // Few keys, of different lengths before the pad, sharing their start.
    int v = int(rng() % uint32_t(s.distinct));
    for (int i = 0; i < s.key_length && i <= v; ++i) k[size_t(i)] = char('A' + (v + i) % 3);
    return k;
  }
  int used = 1 + int(rng() % uint32_t(s.key_length));
  for (int i = 0; i < used; ++i) {
    // Mostly a shared head so that leaves compress, bytes of every value.
    k[size_t(i)] = i < used / 2 ? char('0' + (rng() % 2)) : char(rng() % 256);
  }
  return k;
}

std::vector<Entry> model_order(const Model& m, bool descending) {
  std::vector<Entry> v;
  for (auto& [k, r] : m) v.push_back({k, r});
  if (descending) std::reverse(v.begin(), v.end());
  return v;
}

void expect_clean(CdxFile& cdx, const std::string& when) {
  std::vector<std::string> problems;
  Status s = cdx.check(&problems);
  EXPECT_TRUE(s.ok()) << when << ": " << s.message();
  for (size_t i = 0; i < problems.size() && i < 5; ++i) ADD_FAILURE() << when << ": " << problems[i];
}

// Where a prefix seek must land according to the model.
long model_seek(const Model& m, const std::string& prefix, bool descending) {
  auto starts = [&](const std::string& k) { return k.compare(0, prefix.size(), prefix) == 0; };
  if (!descending) {
    auto it = m.lower_bound({prefix, 0});
    return it != m.end() && starts(it->first) ? long(it->second) : -1;
  }
  for (auto it = m.rbegin(); it != m.rend(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) <= 0) return starts(it->first) ? long(it->second) : -1;
  }
  return -1;
}

class IndexChanges : public ::testing::TestWithParam<Shape> {};

TEST_P(IndexChanges, RandomInsertsAndRemovesMatchTheModel) {
  const Shape s = GetParam();
  MemFile f;
  auto created = CdxFile::create(&f);
  ASSERT_TRUE(created.ok());
  CdxFile& cdx = **created;
  TagInfo t;
  t.name = "T";
  t.key = "k";
  t.key_type = s.key_type;
  t.key_length = s.key_length;
  t.descending = s.descending;
  t.unique = s.unique;
  ASSERT_TRUE(cdx.build_tag(t, {}).ok());

  std::mt19937 rng(uint32_t(s.key_length * 131 + s.distinct));
  Model model;
  std::set<std::string> unique_keys;
  uint32_t next_rec = s.first_rec;
  for (int batch = 0; batch < 12; ++batch) {
    // Grow in the first batches, shrink in the last ones.
    int grow = batch < 8 ? 70 : 25;
    for (int op = 0; op < 400; ++op) {
      bool add = model.empty() || int(rng() % 100) < grow;
      if (add) {
        std::string k = random_key(rng, s);
        uint32_t r = next_rec++;
        if (rng() % 4 == 0) r = s.first_rec + rng() % (next_rec - s.first_rec);  // an old number again
        if (model.count({k, r})) {
          // Twice the same entry; a unique tag just keeps its entry.
          ASSERT_EQ(cdx.insert(0, k, r).code(), s.unique ? Code::ok : Code::exists);
          continue;
        }
        ASSERT_TRUE(cdx.insert(0, k, r).ok());
        if (s.unique) {
          if (unique_keys.insert(k).second) model.insert({k, r});
        } else {
          model.insert({k, r});
        }
      } else {
        auto it = model.begin();
        std::advance(it, long(rng() % model.size()));
        const auto gone = *it;
        Status st = cdx.remove(0, gone.first, gone.second);
        ASSERT_TRUE(st.ok()) << st.message();
        unique_keys.erase(gone.first);
        model.erase(it);
        // Removing again finds nothing.
        ASSERT_EQ(cdx.remove(0, gone.first, gone.second).code(), Code::not_found);
      }
    }
    std::string when = std::string(s.name) + " batch " + std::to_string(batch);
    std::vector<Entry> got;
    ASSERT_TRUE(walk(cdx, 0, &got).ok());
    ASSERT_EQ(got, model_order(model, s.descending)) << when;
    std::vector<Entry> back;
    ASSERT_TRUE(walk(cdx, 0, &back, true).ok());
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back, got) << when;
    expect_clean(cdx, when);
    auto w = cdx.walker(0);
    for (int i = 0; i < 30; ++i) {
      std::string k = random_key(rng, s).substr(0, size_t(1 + rng() % uint32_t(s.key_length)));
      ASSERT_TRUE(w->seek(k).ok());
      EXPECT_EQ(w->valid() ? long(w->recno()) : -1L, model_seek(model, k, s.descending)) << when << " seek " << hex(k);
    }
  }
  // Everything was written as it happened: a fresh reader sees the same.
  MemFile copy(f.bytes());
  auto again = CdxFile::open(&copy);
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE((*again)->set_key_type(0, s.key_type).ok());
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**again, 0, &got).ok());
  EXPECT_EQ(got, model_order(model, s.descending));
  expect_clean(**again, "reopened");
}

INSTANTIATE_TEST_SUITE_P(
    index_changes, IndexChanges,
    ::testing::Values(Shape{"short_text", 4, 'C', false, false, 0, 1},
                      Shape{"short_text_dups", 4, 'C', false, false, 5, 1},
                      Shape{"text12_desc", 12, 'C', true, false, 0, 1},
                      Shape{"text12_dups_desc", 12, 'C', true, false, 7, 1},
                      Shape{"long_text", 120, 'C', false, false, 0, 1},
                      Shape{"long_text_dups", 120, 'C', false, false, 4, 1},
                      Shape{"numeric_wide_recnos", 8, 'N', false, false, 0, 65000},
                      Shape{"numeric_dups_wide_recnos", 8, 'N', true, false, 6, 16777000},
                      Shape{"unique", 10, 'C', false, true, 40, 1},
                      Shape{"one_byte", 1, 'L', false, false, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TagInfo text_tag(const char* name, int len, bool desc = false);

// Visit keys (date + visit number, 14 bytes) of built, full leaves; each
// day's first key has a blank visit number, as a visit row just appended
// has before its number is written. Removing it makes the next key share
// less with its new neighbour and need more bytes than the removed entry
// gave back, on pages with hardly any room: the page must stay whole.
TEST(index_changes_pages, RemovingAKeyWhoseNextKeyGrowsKeepsAFullPageWhole) {
  MemFile f;
  auto created = CdxFile::create(&f);
  ASSERT_TRUE(created.ok());
  CdxFile& cdx = **created;
  std::vector<CdxEntry> entries;
  std::vector<std::string> blanks;
  uint32_t rec = 70000;  // wide record numbers: 4-byte entries
  for (int day = 1; day <= 300; ++day) {
    char d[16];
    std::snprintf(d, sizeof d, "2026.%02d.%02d", 1 + day / 28 % 12, 1 + day % 28);
    std::string date = std::string(d) + std::to_string(day / 336);
    date.resize(10, ' ');
    blanks.push_back(date + "    ");
    entries.push_back({blanks.back(), rec++});
    for (int n = 1; n <= 1 + day % 9; ++n) {
      char w[8];
      std::snprintf(w, sizeof w, "%4d", n);
      entries.push_back({date + w, rec++});
    }
  }
  ASSERT_TRUE(cdx.build_tag(text_tag("T", 14), entries).ok());
  Model model;
  for (auto& e : entries) model.insert({e.key, e.recno});
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key.substr(10) != "    ") continue;
    ASSERT_TRUE(cdx.remove(0, entries[i].key, entries[i].recno).ok());
    model.erase({entries[i].key, entries[i].recno});
  }
  std::vector<Entry> got;
  ASSERT_TRUE(walk(cdx, 0, &got).ok());
  EXPECT_EQ(got, model_order(model, false));
  expect_clean(cdx, "after the removals");
  MemFile copy(f.bytes());
  auto again = CdxFile::open(&copy);
  ASSERT_TRUE(again.ok());
  got.clear();
  ASSERT_TRUE(walk(**again, 0, &got).ok());
  EXPECT_EQ(got, model_order(model, false));
  expect_clean(**again, "reopened");
}

TagInfo text_tag(const char* name, int len, bool desc) {
  TagInfo t;
  t.name = name;
  t.key = "k";
  t.key_length = len;
  t.descending = desc;
  return t;
}

std::string key_of(uint32_t v, int len = 10) {
  std::string k = std::to_string(v);
  k.insert(0, size_t(std::max(0, 8 - int(k.size()))), '0');
  k.resize(size_t(len), ' ');
  return k;
}

// The screens delete the row they stand on and move on, and other rows are
// added meanwhile: the walker must come out on the entry after the one it
// stood on, in either direction.
TEST(index_changes_walker, KeepsItsPlaceWhenEntriesComeAndGo) {
  for (bool desc : {false, true}) {
    SCOPED_TRACE(desc ? "descending" : "ascending");
    MemFile f;
    auto c = CdxFile::create(&f);
    ASSERT_TRUE(c.ok());
    std::vector<CdxEntry> in;
    for (uint32_t r = 1; r <= 3000; ++r) in.push_back({key_of(r), r});
    ASSERT_TRUE((*c)->build_tag(text_tag("T", 10, desc), in).ok());
    // Sorts before every entry in the tag's own order.
    const std::string behind = desc ? key_of(99999999) : key_of(0);
    auto w = (*c)->walker(0);
    ASSERT_TRUE(w->first().ok());
    uint32_t seen = 0;
    while (w->valid()) {
      uint32_t expected = desc ? 3000 - seen : seen + 1;
      ASSERT_EQ(w->recno(), expected);
      ++seen;
      if (w->recno() % 2 == 0) {
        ASSERT_TRUE((*c)->remove(0, w->key(), w->recno()).ok());
      }
      ASSERT_TRUE((*c)->insert(0, behind, 100000 + seen).ok());
      Status s = w->next();
      ASSERT_TRUE(s.ok()) << s.message() << " after " << seen;
    }
    EXPECT_EQ(seen, 3000u);
    std::vector<Entry> all;
    ASSERT_TRUE(walk(**c, 0, &all).ok());
    EXPECT_EQ(all.size(), 4500u);
    expect_clean(**c, "after the walk");
    // prev() after its entry went: the live entry before it.
    ASSERT_TRUE(w->seek_entry(key_of(1503), 1503).ok());
    ASSERT_TRUE(w->valid());
    ASSERT_TRUE((*c)->remove(0, key_of(1503), 1503).ok());
    ASSERT_TRUE(w->prev().ok());
    ASSERT_TRUE(w->valid());
    EXPECT_EQ(w->recno(), desc ? 1505u : 1501u);
    // And seek_entry of an entry that is gone finds nothing.
    ASSERT_TRUE(w->seek_entry(key_of(1503), 1503).ok());
    EXPECT_FALSE(w->valid());
  }
}

TEST(index_changes_pages, EmptiedTagsGiveTheirPagesBackAndUseThemAgain) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE((*c)->build_tag(text_tag("T", 10), {}).ok());
  for (uint32_t r = 1; r <= 5000; ++r) ASSERT_TRUE((*c)->insert(0, key_of(r * 7 % 5001), r).ok());
  size_t full = f.bytes().size();
  for (uint32_t r = 1; r <= 5000; ++r) ASSERT_TRUE((*c)->remove(0, key_of(r * 7 % 5001), r).ok());
  std::vector<Entry> none;
  ASSERT_TRUE(walk(**c, 0, &none).ok());
  EXPECT_TRUE(none.empty());
  uint32_t free_head = uint32_t(f.bytes()[4] | f.bytes()[5] << 8 | f.bytes()[6] << 16 | uint32_t(f.bytes()[7]) << 24);
  EXPECT_NE(free_head, 0u);
  expect_clean(**c, "emptied");
  for (uint32_t r = 1; r <= 5000; ++r) ASSERT_TRUE((*c)->insert(0, key_of(r), r).ok());
  EXPECT_EQ(f.bytes().size(), full) << "a refilled tag lives in the freed pages";
  expect_clean(**c, "refilled");
}

TEST(index_changes_errors, WrongCallsChangeNothing) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE((*c)->build_tag(text_tag("T", 4), {{"AAAA", 1}}).ok());
  std::vector<uint8_t> before = f.bytes();
  EXPECT_EQ((*c)->insert(0, "AAA", 2).code(), Code::invalid_argument);
  EXPECT_EQ((*c)->insert(0, "AAAA", 0).code(), Code::invalid_argument);
  EXPECT_EQ((*c)->insert(0, "AAAA", 1).code(), Code::exists);
  EXPECT_EQ((*c)->insert(3, "AAAA", 2).code(), Code::not_found);
  EXPECT_EQ((*c)->remove(0, "AAAA", 2).code(), Code::not_found);
  EXPECT_EQ((*c)->remove(0, "BBBB", 1).code(), Code::not_found);
  EXPECT_EQ(f.bytes(), before);
  EXPECT_EQ((*c)->walker(5), nullptr);
}

// A failed write must not leave the reader believing what never reached
// the file.
TEST(index_changes_errors, AFailedWriteIsReportedAndTheFileStillReads) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  std::vector<CdxEntry> in;
  for (uint32_t r = 1; r <= 500; ++r) in.push_back({key_of(r), r});
  ASSERT_TRUE((*c)->build_tag(text_tag("T", 10), in).ok());
  f.fail_writes = true;
  EXPECT_EQ((*c)->insert(0, key_of(9999), 9999).code(), Code::io_error);
  f.fail_writes = false;
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**c, 0, &got).ok());
  EXPECT_EQ(got.size(), 500u);
  ASSERT_TRUE((*c)->insert(0, key_of(9999), 9999).ok());
  ASSERT_TRUE(walk(**c, 0, &got).ok());
  EXPECT_EQ(got.size(), 501u);
}

// Bulk work on an exclusive table: with write-back the file is behind until
// flush(), then it holds exactly what was done.
TEST(index_changes_write_back, PagesReachTheFileAtFlush) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  std::vector<CdxEntry> in;
  for (uint32_t r = 1; r <= 1000; ++r) in.push_back({key_of(r), r});
  ASSERT_TRUE((*c)->build_tag(text_tag("T", 10, true), in).ok());
  ASSERT_TRUE((*c)->set_write_back(true).ok());
  long writes = f.writes;
  Model model;
  for (auto& e : in) model.insert({e.key, e.recno});
  std::mt19937 rng(3);
  for (uint32_t r = 1001; r <= 20000; ++r) {
    std::string k = key_of(rng() % 30000);
    ASSERT_TRUE((*c)->insert(0, k, r).ok());
    model.insert({k, r});
    if (r % 3 == 0) {
      auto it = model.begin();
      std::advance(it, long(rng() % model.size()));
      ASSERT_TRUE((*c)->remove(0, it->first, it->second).ok());
      model.erase(it);
    }
  }
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**c, 0, &got).ok());
  EXPECT_EQ(got, model_order(model, true)) << "the writer sees its own changes";
  EXPECT_LT(f.writes - writes, 2000) << "pages are not written one change at a time";
  ASSERT_TRUE((*c)->flush().ok());
  MemFile copy(f.bytes());
  auto fresh = CdxFile::open(&copy);
  ASSERT_TRUE(fresh.ok());
  ASSERT_TRUE(walk(**fresh, 0, &got).ok());
  EXPECT_EQ(got, model_order(model, true));
  expect_clean(**fresh, "after flush");
  // Leaving write-back writes what is pending; later changes go at once.
  ASSERT_TRUE((*c)->insert(0, key_of(5), 99999).ok());
  ASSERT_TRUE((*c)->set_write_back(false).ok());
  writes = f.writes;
  ASSERT_TRUE((*c)->insert(0, key_of(6), 99998).ok());
  EXPECT_GT(f.writes, writes);
  MemFile copy2(f.bytes());
  auto fresh2 = CdxFile::open(&copy2);
  ASSERT_TRUE(fresh2.ok());
  ASSERT_TRUE(walk(**fresh2, 0, &got).ok());
  EXPECT_EQ(got.size(), model.size() + 2);
}

// Two programs on one index: a change made and announced by one is seen by
// the other at its next refresh, and the counter at offset 8 (big-endian)
// moves with the free-list head written beside it.
TEST(index_changes_shared, RefreshSeesAnotherWritersChanges) {
  MemFile f;
  {
    auto c = CdxFile::create(&f);
    ASSERT_TRUE(c.ok());
    std::vector<CdxEntry> in;
    for (uint32_t r = 1; r <= 200; ++r) in.push_back({key_of(r), r});
    ASSERT_TRUE((*c)->build_tag(text_tag("T", 10), in).ok());
  }
  auto a = CdxFile::open(&f);
  auto b = CdxFile::open(&f);
  ASSERT_TRUE(a.ok() && b.ok());
  auto wb = (*b)->walker(0);
  ASSERT_TRUE(wb->seek(key_of(100)).ok());
  ASSERT_TRUE(wb->valid());
  long reads = f.reads;
  ASSERT_TRUE((*b)->refresh().ok());
  EXPECT_EQ(f.reads, reads + 1) << "an unchanged index costs one read";

  for (uint32_t r = 201; r <= 1200; ++r) ASSERT_TRUE((*a)->insert(0, key_of(100), r).ok());
  ASSERT_TRUE((*a)->remove(0, key_of(101), 101).ok());
  ASSERT_TRUE((*a)->note_change().ok());
  const auto& bytes = f.bytes();
  EXPECT_EQ(bytes[8] << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11], 1);
  ASSERT_TRUE((*a)->note_change().ok());
  EXPECT_EQ(bytes[11], 2);

  ASSERT_TRUE((*b)->refresh().ok());
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**b, 0, &got).ok());
  EXPECT_EQ(got.size(), 1199u);
  // The walker that stood on key 100 carries on after it in the new tree.
  ASSERT_TRUE(wb->next().ok());
  ASSERT_TRUE(wb->valid());
  EXPECT_EQ(wb->key(), key_of(100));
  EXPECT_EQ(wb->recno(), 201u);
  // A tag added by the other program appears after the refresh.
  ASSERT_TRUE((*a)->build_tag(text_tag("U", 10), {{key_of(1), 1}}).ok());
  ASSERT_TRUE((*a)->note_change().ok());
  EXPECT_EQ((*b)->find_tag("U"), -1);
  ASSERT_TRUE((*b)->refresh().ok());
  EXPECT_EQ((*b)->find_tag("U"), 1);
}

// Reading without the lock: cached pages are used while the counter is
// unchanged; the first page that must come from the file takes the lock,
// and a change made by the other program just before that is noticed: the
// call fails as stale, and after refresh() the same call sees the change.
TEST(index_changes_shared, UnlockedReadsUseCachedPagesAndNoticeAChangeBeforeAPageRead) {
  MemFile f;
  {
    auto c = CdxFile::create(&f);
    ASSERT_TRUE(c.ok());
    std::vector<CdxEntry> in;
    for (uint32_t r = 1; r <= 3000; ++r) in.push_back({key_of(r), r});
    ASSERT_TRUE((*c)->build_tag(text_tag("T", 10), in).ok());
  }
  auto a = CdxFile::open(&f);
  auto b = CdxFile::open(&f);
  ASSERT_TRUE(a.ok() && b.ok());
  auto wb = (*b)->walker(0);
  ASSERT_TRUE(wb->seek(key_of(2990)).ok());  // caches the path to one leaf

  int locks = 0;
  std::function<void()> at_lock;
  auto take_lock = [&]() {
    ++locks;
    if (at_lock) at_lock();
    return Status::Ok();
  };
  // All cached: the counter is the only read, and no lock.
  long reads = f.reads;
  auto quick = (*b)->begin_unlocked_read(take_lock);
  ASSERT_TRUE(quick.ok());
  ASSERT_TRUE(*quick);
  ASSERT_TRUE(wb->seek(key_of(2991)).ok());
  ASSERT_TRUE(wb->valid());
  EXPECT_EQ(wb->recno(), 2991u);
  EXPECT_EQ(locks, 0);
  EXPECT_EQ(f.reads, reads + 1);
  // A page from the file: the lock once, for all the pages of the call.
  ASSERT_TRUE(wb->first().ok());
  EXPECT_EQ(wb->recno(), 1u);
  ASSERT_TRUE(wb->seek(key_of(1500)).ok());
  EXPECT_EQ(wb->recno(), 1500u);
  EXPECT_EQ(locks, 1);
  EXPECT_FALSE((*b)->unlocked_read_stale());
  (*b)->end_unlocked_read();

  // A change announced before the read begins: no unlocked read at all.
  ASSERT_TRUE((*a)->insert(0, key_of(2992), 9001).ok());
  ASSERT_TRUE((*a)->note_change().ok());
  quick = (*b)->begin_unlocked_read(take_lock);
  ASSERT_TRUE(quick.ok());
  EXPECT_FALSE(*quick);
  ASSERT_TRUE((*b)->refresh().ok());

  // The other program changes the index while the reader waits for the
  // lock it needs for a page (after refresh() only the root is known again).
  ASSERT_TRUE(wb->seek(key_of(2992)).ok());
  at_lock = [&] {
    ASSERT_TRUE((*a)->remove(0, key_of(10), 10).ok());
    ASSERT_TRUE((*a)->insert(0, key_of(10), 9002).ok());
    for (uint32_t r = 1; r <= 400; ++r) ASSERT_TRUE((*a)->insert(0, key_of(9), 10000 + r).ok());
    ASSERT_TRUE((*a)->note_change().ok());
  };
  locks = 0;
  quick = (*b)->begin_unlocked_read(take_lock);
  ASSERT_TRUE(quick.ok());
  ASSERT_TRUE(*quick);
  Status st = wb->seek(key_of(10));
  EXPECT_EQ(st.code(), Code::locked) << st.to_string();
  EXPECT_EQ(locks, 1);
  EXPECT_TRUE((*b)->unlocked_read_stale());
  at_lock = nullptr;
  ASSERT_TRUE((*b)->refresh().ok());
  EXPECT_FALSE((*b)->unlocked_read_stale());
  ASSERT_TRUE(wb->seek(key_of(10)).ok());
  ASSERT_TRUE(wb->valid());
  EXPECT_EQ(wb->recno(), 9002u);
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**b, 0, &got).ok());
  EXPECT_EQ(got.size(), 3000u + 1 + 400);
  EXPECT_EQ(locks, 1);  // after refresh() the reads are plain locked reads again
}

}  // namespace
}  // namespace xbase::testing
