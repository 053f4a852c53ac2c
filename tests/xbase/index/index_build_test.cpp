// Building tags from keys: the result walks like the source, survives a
// reopen, passes the structure check, and is packed the way the reference
// engine packs a freshly built index.
#include <gtest/gtest.h>

#include <random>

#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "index_support.h"
#include "mem_file.h"

namespace xbase::testing {
namespace {

// With create set, an existing file at the path is emptied as well. A failed open is recorded as a
// test failure and gives null, so the caller can stop with ASSERT_TRUE instead of using a missing
// file.
std::unique_ptr<File> open_disk(const std::string& path, bool create) {
  FileOpen how;
  how.create = create;
  how.truncate = create;
  auto f = FileSystem::os().open(path, how);
  EXPECT_TRUE(f.ok()) << f.status().message();
  return f.ok() ? std::move(*f) : nullptr;
}

// The caller keeps owning the File and has to keep it alive as long as the CdxFile over it. Field
// descriptions are passed on only when there are some.
std::unique_ptr<CdxFile> open_cdx(File* f, const std::vector<Field>& fields = {}) {
  auto c = fields.empty() ? CdxFile::open(f) : CdxFile::open(f, fields);
  EXPECT_TRUE(c.ok()) << c.status().message();
  return c.ok() ? std::move(*c) : nullptr;
}

// Each problem becomes a failure of its own, next to the status, so one run shows everything the
// check found.
void expect_clean(CdxFile& cdx) {
  std::vector<std::string> problems;
  Status s = cdx.check(&problems);
  EXPECT_TRUE(s.ok()) << s.message();
  for (auto& p : problems) ADD_FAILURE() << p;
}

class IndexBuild : public ::testing::TestWithParam<std::string> {};

// Every tag of the fixture rebuilt from its own entries, handed over in a
// shuffled order, into a new file.
TEST_P(IndexBuild, RebuiltTagsWalkLikeTheOriginals) {
  const std::string name = GetParam();
  DbfFixture dbf = load_dbf(fixture_dir() + "/" + name + ".dbf");
  MemFile source(read_bytes(fixture_dir() + "/" + name + ".cdx"));
  auto src = open_cdx(&source, dbf.fields);
  ASSERT_TRUE(src);
  ScratchDir dir;
  auto file = open_disk(dir.file(name + ".cdx"), true);
  ASSERT_TRUE(file);
  auto built = CdxFile::create(file.get());
  ASSERT_TRUE(built.ok()) << built.status().message();
  // The fixed seed hands the entries over in the same order on every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::vector<std::vector<Entry>> originals;
  for (size_t i = 0; i < src->tags().size(); ++i) {
    std::vector<Entry> entries;
    ASSERT_TRUE(walk(*src, int(i), &entries).ok());
    // Kept before the shuffle: this is the tag's own walking order, which both readers below are
    // compared with.
    originals.push_back(entries);
    std::vector<CdxEntry> in;
    for (auto& e : entries) in.push_back({e.key, e.recno});
    // build_tag gets the entries in no useful order and has to sort them itself.
    std::shuffle(in.begin(), in.end(), rng);
    ASSERT_TRUE((*built)->build_tag(src->tags()[i], in).ok());
  }
  // The builder is still open and nothing is flushed in between, so the second handle only sees
  // the tags if build_tag has already put them in the file.
  auto reopen_file = open_disk(dir.file(name + ".cdx"), false);
  // The same checks run on the builder, which may know the tags from memory, and on a reader that
  // knows them only from the file. The list needs plain pointers, hence the release().
  for (CdxFile* c : {built->get(), open_cdx(reopen_file.get(), dbf.fields).release()}) {
    // Takes the released reader back so that it is deleted after its round. The builder gets null
    // here because built still owns it, and a second owner would delete it twice.
    std::unique_ptr<CdxFile> owned(c == built->get() ? nullptr : c);
    ASSERT_EQ(c->tags().size(), src->tags().size());
    for (size_t i = 0; i < src->tags().size(); ++i) {
      // Tags are paired by position, so this also requires that they are listed in the order they
      // were built.
      TagInfo a = src->tags()[i], b = c->tags()[i];
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.key, b.key);
      EXPECT_EQ(a.for_expr, b.for_expr);
      EXPECT_EQ(a.descending, b.descending);
      EXPECT_EQ(a.unique, b.unique);
      EXPECT_EQ(a.key_type, b.key_type);
      EXPECT_EQ(a.key_length, b.key_length);
      std::vector<Entry> again, back;
      ASSERT_TRUE(walk(*c, int(i), &again).ok());
      EXPECT_EQ(again, originals[i]) << a.name;
      ASSERT_TRUE(walk(*c, int(i), &back, true).ok());
      std::reverse(back.begin(), back.end());
      EXPECT_EQ(back, originals[i]) << a.name;
    }
    expect_clean(*c);
  }
}

// The fixture name becomes the test name, so it has to be unique and made of letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(index_build, IndexBuild, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

// deleted and packed were indexed in one go after their rows were written:
// building their tags in the same order must give the same bytes, page for
// page (the reference engine's own mark in the file header aside).
TEST(index_build_packing, FreshBuildMatchesTheReferenceByteForByte) {
  for (const char* name : {"deleted", "packed", "empty", "collate", "trail"}) {
    SCOPED_TRACE(name);
    DbfFixture dbf = load_dbf(fixture_dir() + "/" + name + ".dbf");
    std::vector<uint8_t> reference = read_bytes(fixture_dir() + std::string("/") + name + ".cdx");
    MemFile source(reference);
    auto src = open_cdx(&source, dbf.fields);
    ASSERT_TRUE(src);
    MemFile out;
    auto built = CdxFile::create(&out);
    ASSERT_TRUE(built.ok());
    for (size_t i = 0; i < src->tags().size(); ++i) {
      std::vector<Entry> entries;
      ASSERT_TRUE(walk(*src, int(i), &entries).ok());
      std::vector<CdxEntry> in;
      for (auto& e : entries) in.push_back({e.key, e.recno});
      ASSERT_TRUE((*built)->build_tag(src->tags()[i], in).ok());
    }
    std::vector<uint8_t> mine = out.bytes();
    // Must hold before the pages are compared: std::equal takes its length from mine alone and
    // would run past the end of a shorter reference.
    ASSERT_EQ(mine.size(), reference.size());
    // Cleared in the reference only, so the built file is expected to hold zeros in these four
    // bytes.
    for (size_t i = 20; i < 24; ++i) reference[i] = 0;  // "RCHB"
    // Comparing 512 bytes at a time lets a failure name the page, and EXPECT lets the loop go on
    // to list every page that differs.
    for (size_t page = 0; page < mine.size(); page += 512) {
      bool same = std::equal(mine.begin() + long(page), mine.begin() + long(page + 512), reference.begin() + long(page));
      EXPECT_TRUE(same) << "page 0x" << std::hex << page;
    }
  }
}

// The SEQ tag of bigwork was built over 70030 rows: its leaves hold the
// same number of keys each, in wide entries, when rebuilt.
TEST(index_build_packing, WideLeavesArePackedLikeTheReference) {
  DbfFixture dbf = load_dbf(fixture_dir() + "/bigwork.dbf");
  std::vector<uint8_t> reference = read_bytes(fixture_dir() + "/bigwork.cdx");
  MemFile source(reference);
  auto src = open_cdx(&source, dbf.fields);
  ASSERT_TRUE(src);
  int seq = src->find_tag("SEQ");
  std::vector<Entry> entries;
  ASSERT_TRUE(walk(*src, seq, &entries).ok());
  MemFile out;
  auto built = CdxFile::create(&out);
  ASSERT_TRUE(built.ok());
  std::vector<CdxEntry> in;
  for (auto& e : entries) in.push_back({e.key, e.recno});
  ASSERT_TRUE((*built)->build_tag(src->tags()[size_t(seq)], in).ok());
  // Leaf sizes along the leaf chain of both files.
  auto leaf_counts = [](const std::vector<uint8_t>& b, uint32_t tag_header) {
    // Little-endian: the bytes 00 F0 04 00 give 0x4F000. The top byte is widened before its shift
    // because it would otherwise be a signed int, which 0x80 << 24 overflows.
    auto u32 = [&](size_t o) { return uint32_t(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | uint32_t(b[o + 3]) << 24); };
    // The tag header starts with the offset of the root page. From there the loop follows the
    // first entry of each page until bit 2 of the first byte marks a leaf, which is then the
    // leftmost one.
    uint32_t page = u32(tag_header);
    while (!(b[page] & 2)) {
      // Unlike the other offsets, the child is stored with its high byte first. Entries start at
      // byte 12, so the child of the first one sits at 12 + 8 + 4 = 24 up to 27.
      uint32_t child = 0;
      // First entry: 8 key bytes (SEQ is numeric), record number, child.
      for (int i = 0; i < 4; ++i) child = child << 8 | b[page + 12 + 8 + 4 + i];
      page = child;
    }
    std::vector<std::pair<int, int>> counts;  // keys, entry bytes
    // Bytes 8 to 11 of a leaf lead to its right neighbour, and 0xFFFFFFFF ends the chain.
    while (page != 0xFFFFFFFFu) {
      counts.emplace_back(b[page + 2] | b[page + 3] << 8, b[page + 23]);
      page = u32(page + 8);
    }
    return counts;
  };
  // Both offsets are fixed by layout: this one holds for the fixture as it stands, the next for a
  // new file whose only tag is SEQ. A regenerated fixture may need another value.
  uint32_t ref_header = 0x4f000;  // SEQ, from the directory
  uint32_t new_header = 0x600;
  EXPECT_EQ(leaf_counts(out.bytes(), new_header), leaf_counts(reference, ref_header));
}

TEST(index_build_rules, UniqueKeepsTheLowestRecordAndForIsKept) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  TagInfo t;
  t.name = "ku";
  t.key = "k";
  t.for_expr = "qty>0";
  t.unique = true;
  t.key_length = 4;
  // AAAA comes with records 5, 7 and 3, BBBB with 9 and 2. Keeping whichever came first would
  // leave 5 and 9 instead of the 3 and 2 expected below.
  std::vector<CdxEntry> in = {{"BBBB", 9}, {"AAAA", 5}, {"BBBB", 2}, {"AAAA", 7}, {"CCCC", 1}, {"AAAA", 3}};
  ASSERT_TRUE((*c)->build_tag(t, in).ok());
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**c, 0, &got).ok());
  EXPECT_EQ(got, (std::vector<Entry>{{"AAAA", 3}, {"BBBB", 2}, {"CCCC", 1}}));
  auto again = CdxFile::open(&f);
  ASSERT_TRUE(again.ok());
  ASSERT_EQ((*again)->tags().size(), 1u);
  TagInfo r = (*again)->tags()[0];
  // The tag was given as "ku": names are stored in capitals, while the FOR expression comes back
  // as it was written.
  EXPECT_EQ(r.name, "KU");
  EXPECT_EQ(r.for_expr, "qty>0");
  EXPECT_TRUE(r.unique);
  // A second record with a key the tag holds is not added.
  ASSERT_TRUE((*again)->insert(0, "BBBB", 1).ok());
  ASSERT_TRUE(walk(**again, 0, &got).ok());
  EXPECT_EQ(got.size(), 3u);
  // Record 2 stays although 1 is lower: the lowest record wins only while building, and a later
  // insert leaves the present entry alone.
  EXPECT_EQ(got[1].recno, 2u);
}

TEST(index_build_rules, ReplacingATagKeepsItsPlaceAndReusesPages) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  auto tag = [](const char* name, int len) {
    TagInfo t;
    t.name = name;
    t.key = std::string(name) + "x";
    t.key_length = len;
    return t;
  };
  std::vector<CdxEntry> many;
  // 7919 shares no factor with 5000, so the remainders run through 0 to 4999 once each: 5000
  // different six-digit keys, out of order. Record 1 gets 102919, record 2 gets 100838.
  for (uint32_t r = 1; r <= 5000; ++r) many.push_back({std::to_string(100000 + r * 7919 % 5000), r});
  ASSERT_TRUE((*c)->build_tag(tag("ONE", 6), many).ok());
  ASSERT_TRUE((*c)->build_tag(tag("TWO", 6), many).ok());
  size_t size_before = f.bytes().size();
  // Same name and same entries: the tag is replaced, not added, and needs as many pages as before,
  // so the file must not grow at all.
  ASSERT_TRUE((*c)->build_tag(tag("ONE", 6), many).ok());
  EXPECT_EQ(f.bytes().size(), size_before) << "the old pages are used again";
  auto names = (*c)->tags();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].name, "ONE");
  EXPECT_EQ(names[1].name, "TWO");
  expect_clean(**c);

  // Tag names are matched without regard to case, so "one" removes ONE and a second removal finds
  // nothing.
  ASSERT_TRUE((*c)->remove_tag("one").ok());
  EXPECT_EQ((*c)->find_tag("ONE"), -1);
  EXPECT_EQ((*c)->remove_tag("ONE").code(), Code::not_found);
  expect_clean(**c);
  ASSERT_TRUE((*c)->build_tag(tag("THREE", 6), many).ok());
  // The margin of 1024 bytes is two pages, far less than a tag of 5000 keys takes, so building in
  // fresh space would fail here.
  EXPECT_LE(f.bytes().size(), size_before + 1024) << "pages of the removed tag are used again";
  auto reopened = CdxFile::open(&f);
  ASSERT_TRUE(reopened.ok());
  ASSERT_EQ((*reopened)->tags().size(), 2u);
  std::vector<Entry> got;
  ASSERT_TRUE(walk(**reopened, (*reopened)->find_tag("THREE"), &got).ok());
  EXPECT_EQ(got.size(), many.size());
  expect_clean(**reopened);
}

TEST(index_build_rules, BadTagsAndKeysAreRefused) {
  MemFile f;
  auto c = CdxFile::create(&f);
  ASSERT_TRUE(c.ok());
  struct Case {
    const char* what;
    TagInfo tag;
    std::vector<CdxEntry> entries;
  };
  auto t = [](std::string name, std::string key, int len) {
    TagInfo i;
    i.name = std::move(name);
    i.key = std::move(key);
    i.key_length = len;
    return i;
  };
  // Each case breaks one rule and is otherwise valid, so the refusal can be put down to that rule.
  // ELEVENCHARS has 11 letters where a tag name may have ten.
  std::vector<Case> cases = {
      {"name too long", t("ELEVENCHARS", "a", 4), {}},
      {"empty name", t("", "a", 4), {}},
      {"blank in name", t("A B", "a", 4), {}},
      {"no key", t("A", "", 4), {}},
      {"key length 0", t("A", "a", 0), {}},
      {"key length 241", t("A", "a", 241), {}},
      {"key of the wrong length", t("A", "a", 4), {{"ABC", 1}}},
      {"record 0", t("A", "a", 4), {{"ABCD", 0}}},
      {"expressions too long", t("A", std::string(600, 'a'), 4), {}},
  };
  // All cases share one CdxFile, so a refused build must also leave it fit for the next call.
  for (auto& k : cases) EXPECT_EQ((*c)->build_tag(k.tag, k.entries).code(), Code::invalid_argument) << k.what;
  // A refusal has to come before the tag is listed; a half-made tag would show up here.
  EXPECT_TRUE((*c)->tags().empty());
}

}  // namespace
}  // namespace xbase::testing
