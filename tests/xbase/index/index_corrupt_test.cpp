// Damaged .cdx files: flipped bytes, cut-off files and pointers that loop.
// Reading them must never crash, hang or read outside the file, and the
// damage that breaks the structure must come out as Code::corrupt.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "xbase/cdx.h"
#include "exercise.h"
#include "index_support.h"
#include "mem_file.h"

namespace xbase::testing {
namespace {

uint32_t get32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24);
}
void put32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + size_t(i)] = uint8_t(v >> (8 * i));
}
void put32be(std::vector<uint8_t>& b, size_t o, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Fixtures small enough to damage at many places.
std::vector<std::string> small_fixtures() {
  std::vector<std::string> out;
  for (auto& n : fixture_names())
    if (read_bytes(fixture_dir() + "/" + n + ".cdx").size() <= 32 * 1024) out.push_back(n);
  return out;
}

class IndexCorrupt : public ::testing::TestWithParam<std::string> {};

TEST_P(IndexCorrupt, FlippedBytesNeverCrashOrHang) {
  const std::vector<uint8_t> good = read_bytes(fixture_dir() + "/" + GetParam() + ".cdx");
  std::mt19937 rng(11);
  // In every page: the node header and leaf layout bytes, the first
  // entries, the end of the key area; and random places. Whatever the
  // outcome, every path must come back.
  std::vector<size_t> offsets;
  for (size_t page = 0; page < good.size(); page += 512) {
    for (size_t i = 0; i < 40; ++i) offsets.push_back(page + i);
    for (size_t i = 500; i < 512; ++i) offsets.push_back(page + i);
  }
  for (int i = 0; i < 300; ++i) offsets.push_back(rng() % good.size());
  int runs = 0;
  for (size_t off : offsets) {
    if (off >= good.size()) continue;
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(1u << (rng() % 8))}) {
      std::vector<uint8_t> bad = good;
      bad[off] ^= mask;
      MemFile f(bad, GetParam() + ".cdx");
      exercise_cdx(&f, (runs++ % 4) == 0);
    }
  }
}

// Damage to the fields every reader depends on: the directory's root page
// (0x400) and the root of the first tag (its header is at 0x600).
TEST_P(IndexCorrupt, DamagedNodeFieldsAreReportedCorrupt) {
  const std::vector<uint8_t> good = read_bytes(fixture_dir() + "/" + GetParam() + ".cdx");
  struct Damage {
    const char* what;
    size_t at;     // within the page
    uint8_t value;
    bool leaf_only;
  };
  const Damage damages[] = {
      {"attribute", 0, 0x07, false},    {"key count", 3, 0xFF, false},  {"record mask", 14, 0x0F, true},
      {"duplicate mask", 18, 0x3F, true}, {"record bits", 20, 0x30, true}, {"bits past the entry", 21, 0x20, true},
      {"entry width", 23, 0x00, true},
  };
  for (uint32_t page : {0x400u, get32(good, 0x600)}) {
    bool leaf = (good[page] & 2) != 0;
    for (const Damage& d : damages) {
      if (d.leaf_only && !leaf) continue;
      std::vector<uint8_t> bad = good;
      bad[page + d.at] = d.value;
      MemFile f(bad, GetParam() + ".cdx");
      ExerciseReport r = exercise_cdx(&f);
      EXPECT_TRUE(r.corrupt_seen) << d.what << " of page 0x" << std::hex << page;
      if (r.opened) {
        EXPECT_EQ(r.check_status.code(), Code::corrupt) << d.what << " of page 0x" << std::hex << page;
      }
    }
  }
}

TEST_P(IndexCorrupt, ACutOffFileIsReportedCorrupt) {
  const std::vector<uint8_t> good = read_bytes(fixture_dir() + "/" + GetParam() + ".cdx");
  std::vector<size_t> sizes = {0, 1, 11, 512, 1023, 1024, 1535, good.size() - 1};
  for (size_t s = 1536; s < good.size(); s += 256) sizes.push_back(s);
  for (size_t size : sizes) {
    if (size >= good.size()) continue;
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
    MemFile f(cut, GetParam() + ".cdx");
    ExerciseReport r = exercise_cdx(&f);
    EXPECT_TRUE(r.corrupt_seen) << "cut at " << size;
    if (!r.opened) {
      EXPECT_EQ(r.open_status.code(), Code::corrupt) << "cut at " << size;
      EXPECT_NE(r.open_status.message().find(GetParam() + ".cdx"), std::string::npos) << r.open_status.message();
    } else {
      EXPECT_EQ(r.check_status.code(), Code::corrupt) << "cut at " << size;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(index_corrupt, IndexCorrupt, ::testing::ValuesIn(small_fixtures()),
                         [](const auto& info) { return info.param; });

// A tree built here, then its pointers bent into loops.
class index_loops : public ::testing::Test {
 protected:
  void SetUp() override {
    MemFile f;
    auto c = CdxFile::create(&f);
    ASSERT_TRUE(c.ok());
    TagInfo t;
    t.name = "T";
    t.key = "k";
    t.key_length = 10;
    std::vector<CdxEntry> in;
    for (uint32_t r = 1; r <= 20000; ++r) {
      std::string k = std::to_string(r * 2654435761u % 1000000);
      k.resize(10, ' ');
      in.push_back({k, r});
    }
    ASSERT_TRUE((*c)->build_tag(t, in).ok());
    good_ = f.bytes();
    tag_header_ = 0x600;
    root_ = get32(good_, tag_header_);
    ASSERT_EQ(good_[root_] & 2, 0) << "the root must be an interior page";
  }
  // Offset of the child pointer (big-endian) of entry i in an interior page.
  size_t child_field(uint32_t page, int i) const { return page + 12 + size_t(i) * 18 + 14; }
  uint32_t child(uint32_t page, int i) const {
    size_t o = child_field(page, i);
    return uint32_t(good_[o]) << 24 | uint32_t(good_[o + 1]) << 16 | uint32_t(good_[o + 2]) << 8 | good_[o + 3];
  }

  void expect_corrupt(std::vector<uint8_t> bad, const char* what, bool change = true) {
    MemFile f(std::move(bad));
    ExerciseReport r = exercise_cdx(&f, change);
    EXPECT_TRUE(r.corrupt_seen) << what;
    if (r.opened) {
      EXPECT_EQ(r.check_status.code(), Code::corrupt) << what;
    }
  }

  std::vector<uint8_t> good_;
  uint32_t tag_header_ = 0, root_ = 0;
};

TEST_F(index_loops, ChildPointingBackAtTheRoot) {
  std::vector<uint8_t> bad = good_;
  put32be(bad, child_field(root_, 1), root_);
  expect_corrupt(bad, "child -> root");
}

TEST_F(index_loops, EveryChildTheSamePage) {
  // An interior page whose children all name one leaf: walked naively,
  // the same keys come back again and again.
  std::vector<uint8_t> bad = good_;
  int n = bad[root_ + 2];
  for (int i = 0; i < n; ++i) put32be(bad, child_field(root_, i), child(root_, 0));
  expect_corrupt(bad, "all children alike");
}

TEST_F(index_loops, SiblingChainsThatLoop) {
  std::vector<uint8_t> bad = good_;
  uint32_t leaf = child(root_, 2);
  put32(bad, leaf + 8, leaf);  // right sibling: itself
  put32(bad, leaf + 4, child(root_, 5));
  expect_corrupt(bad, "sibling loop");
}

TEST_F(index_loops, FreeListThatLoopsIntoUsedPages) {
  std::vector<uint8_t> bad = good_;
  put32(bad, 4, root_);
  // (A change would take the root for a free page, see that it is not
  // blank and drop the list: so only read.)
  expect_corrupt(bad, "free list into the root", false);
  bad = good_;
  // A free page pointing at itself: allocation must not hand it out twice.
  uint32_t end = uint32_t(bad.size());
  bad.resize(end + 512, 0);
  put32(bad, end, end);
  put32(bad, 4, end);
  MemFile f(bad);
  auto c = CdxFile::open(&f);
  ASSERT_TRUE(c.ok());
  for (uint32_t r = 1; r <= 3000; ++r) {
    std::string k = "0000000000";
    k[0] = 'Z';
    ASSERT_TRUE((*c)->insert(0, k, 100000 + r).ok());
  }
  std::vector<std::string> problems;
  (*c)->check(&problems);
  for (auto& p : problems) EXPECT_EQ(p.find("also used"), std::string::npos) << p;
}

TEST_F(index_loops, AChildOutsideTheFile) {
  std::vector<uint8_t> bad = good_;
  put32be(bad, child_field(root_, 0), 0x7FFFFE00);
  expect_corrupt(bad, "child past the end");
  bad = good_;
  put32be(bad, child_field(root_, 0), 0x601);
  expect_corrupt(bad, "child not on a page boundary");
}

// Damage a reader can walk through: the check must still name it.
TEST_F(index_loops, CheckNamesWhatIsWrong) {
  uint32_t leaf = child(root_, 3);
  uint32_t parent = root_;
  while (!(good_[leaf] & 2)) {
    parent = leaf;
    leaf = child(leaf, 0);
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reported;
  };
  std::vector<Case> cases = {
      {"free byte count", [&](auto& b) { b[leaf + 12] ^= 0x01; }, "free byte count"},
      {"parent's copy of the last key", [&](auto& b) { b[parent + 12 + 9] ^= 0x01; }, "its last key"},
      {"right sibling", [&](auto& b) { put32(b, leaf + 8, 0xFFFFFFFFu); }, "right sibling"},
      {"root mark on a leaf", [&](auto& b) { b[leaf] |= 1; }, "marked as root"},
      {"key order inside a leaf",
       [&](auto& b) {
         // The first key's stored bytes (the page's last ones) all 0xFF:
         // the second key, which shares only a head with it, now sorts
         // before it.
         uint32_t v = b[leaf + 24] | b[leaf + 25] << 8 | b[leaf + 26] << 16;
         int trail = int(v >> (b[leaf + 20] + b[leaf + 21])) & b[leaf + 19];
         for (int i = 0; i < 10 - trail; ++i) b[leaf + 511 - i] = 0xFF;
       },
       "out of order"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good_;
    c.damage(bad);
    MemFile f(bad);
    auto cdx = CdxFile::open(&f);
    ASSERT_TRUE(cdx.ok()) << c.what;
    std::vector<std::string> problems;
    EXPECT_EQ((*cdx)->check(&problems).code(), Code::corrupt) << c.what;
    bool named = false;
    for (auto& p : problems) named = named || p.find(c.reported) != std::string::npos;
    EXPECT_TRUE(named) << c.what << ": " << (problems.empty() ? std::string("nothing reported") : problems[0]);
  }
}

TEST_F(index_loops, ATagHeaderWithAnImpossibleKeyLength) {
  for (uint16_t len : {uint16_t(0), uint16_t(241), uint16_t(0xFFFF)}) {
    std::vector<uint8_t> bad = good_;
    bad[tag_header_ + 12] = uint8_t(len);
    bad[tag_header_ + 13] = uint8_t(len >> 8);
    MemFile f(bad);
    auto c = CdxFile::open(&f);
    ASSERT_FALSE(c.ok()) << len;
    EXPECT_EQ(c.status().code(), Code::corrupt);
    EXPECT_NE(c.status().message().find("key length"), std::string::npos) << c.status().message();
  }
}

}  // namespace
}  // namespace xbase::testing
