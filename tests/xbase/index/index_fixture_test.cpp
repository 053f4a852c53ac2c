// The reference fixtures read back: every tag walks in the order the
// reference reader listed, every listed seek lands where it landed, and the
// key expressions give the bytes the reference engine stored.
#include <gtest/gtest.h>

#include <set>

#include "xbase/cdx.h"
#include "xbase/expr.h"
#include "index_support.h"

namespace xbase::testing {
namespace {

// The index works on a raw pointer to the file, so file is declared first: members are destroyed
// in reverse order and cdx goes before it. Moving an Opened is fine, as the File itself stays
// where it is on the heap.
struct Opened {
  std::unique_ptr<File> file;
  std::unique_ptr<CdxFile> cdx;
  DbfFixture dbf;
  Expect expect;
};

// A failure here is recorded but does not stop the test, because the fatal ASSERT macros need a
// function returning void. Callers must therefore check o.cdx before using it.
Opened open_fixture(const std::string& name) {
  Opened o;
  o.dbf = load_dbf(fixture_dir() + "/" + name + ".dbf");
  o.expect = load_expect(fixture_dir() + "/" + name + ".expect.txt");
  // The listing states its own counts; comparing them with what was parsed stops a cut-off or
  // misread listing from quietly testing less.
  EXPECT_EQ(o.expect.tags.size(), o.expect.tags_listed);
  EXPECT_EQ(o.expect.seeks.size(), o.expect.seeks_listed);
  EXPECT_GT(o.expect.seeks.size(), 0u);
  // Only the fixture named "empty" may have tags without entries.
  for (auto& t : o.expect.tags) EXPECT_EQ(t.all.size() > 0, name != "empty") << t.name;
  FileOpen how;
  // Opened for reading only, so a test cannot alter the shared fixtures.
  how.write = false;
  auto f = FileSystem::os().open(fixture_dir() + "/" + name + ".cdx", how);
  EXPECT_TRUE(f.ok()) << f.status().message();
  if (!f.ok()) return o;
  o.file = std::move(*f);
  auto c = CdxFile::open(o.file.get(), o.dbf.fields);
  EXPECT_TRUE(c.ok()) << name << ": " << c.status().message();
  if (c.ok()) o.cdx = std::move(*c);
  return o;
}

class IndexFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(IndexFixture, TagsAreListedInCreationOrderWithTheirDefinitions) {
  Opened o = open_fixture(GetParam());
  ASSERT_TRUE(o.cdx);
  auto tags = o.cdx->tags();
  ASSERT_EQ(tags.size(), o.expect.tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    const ExpectTag& x = o.expect.tags[i];
    SCOPED_TRACE(x.name);
    EXPECT_EQ(tags[i].name, x.name);
    EXPECT_EQ(tags[i].key, x.key);
    EXPECT_EQ(tags[i].for_expr, x.for_expr);
    EXPECT_EQ(tags[i].key_type, x.key_type);
    EXPECT_EQ(tags[i].key_length, x.key_length);
    EXPECT_EQ(tags[i].descending, x.descending);
    EXPECT_EQ(tags[i].unique, x.unique);
    // The position in tags() is the number that walker() and walk() take, so a lookup by name must
    // give that same position.
    EXPECT_EQ(o.cdx->find_tag(x.name), int(i));
  }
  std::string lower = o.expect.tags.empty() ? "" : o.expect.tags[0].name;
  // The cast matters because tolower() is undefined for negative char values.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (!lower.empty()) {
    EXPECT_EQ(o.cdx->find_tag(lower), 0);
  }
  EXPECT_EQ(o.cdx->find_tag("NOSUCHTAG"), -1);
}

TEST_P(IndexFixture, WalksGiveTheListedOrderBothWays) {
  Opened o = open_fixture(GetParam());
  ASSERT_TRUE(o.cdx);
  for (size_t i = 0; i < o.expect.tags.size(); ++i) {
    const ExpectTag& x = o.expect.tags[i];
    SCOPED_TRACE(x.name);
    std::vector<Entry> forward, backward;
    ASSERT_TRUE(walk(*o.cdx, int(i), &forward).ok());
    // The listing holds record numbers only, so keys are not compared here; the backward walk
    // below is compared with the forward one on both key and record number.
    EXPECT_EQ(recnos_of(forward), x.all);
    ASSERT_TRUE(walk(*o.cdx, int(i), &backward, true).ok());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
  }
}

TEST_P(IndexFixture, SeeksLandWhereTheReferenceLanded) {
  Opened o = open_fixture(GetParam());
  ASSERT_TRUE(o.cdx);
  for (const ExpectSeek& s : o.expect.seeks) {
    int tag = o.cdx->find_tag(s.tag);
    ASSERT_GE(tag, 0) << s.tag;
    const TagInfo info = o.cdx->tags()[size_t(tag)];
    // A seek marked empty uses an empty prefix, which every key begins with.
    std::string prefix = s.empty ? std::string() : seek_key(info.key_type, s.bytes);
    SCOPED_TRACE(s.tag + "=" + hex(s.bytes));
    auto w = o.cdx->walker(tag);
    ASSERT_TRUE(w->seek(prefix).ok());
    // A walker that is not valid after the seek counts as a miss, matching the -1 that
    // load_expect() stores for EOF.
    EXPECT_EQ(w->valid() ? long(w->recno()) : -1L, s.off);
    // With deleted rows hidden: the first live row from there on that still
    // begins with the text.
    while (w->valid() && o.dbf.deleted(w->recno())) {
      ASSERT_TRUE(w->next().ok());
      // Stops as soon as the keys leave the prefix. The walker is then still valid but on a
      // foreign key, which is why the prefix is tested again below. With "AB" sought, a deleted
      // "AB1" followed by a live "AB2" gives the row of "AB2"; followed by "AC" it gives -1.
      if (w->valid() && w->key().compare(0, prefix.size(), prefix) != 0) break;
    }
    bool live = w->valid() && w->key().compare(0, prefix.size(), prefix) == 0 && !o.dbf.deleted(w->recno());
    EXPECT_EQ(live ? long(w->recno()) : -1L, s.on);
  }
}

TEST_P(IndexFixture, KeyExpressionsGiveTheStoredKeys) {
  Opened o = open_fixture(GetParam());
  ASSERT_TRUE(o.cdx);
  auto tags = o.cdx->tags();
  for (size_t i = 0; i < tags.size(); ++i) {
    SCOPED_TRACE(tags[i].name + ": " + tags[i].key);
    auto key = Expression::compile(tags[i].key, o.dbf.fields);
    ASSERT_TRUE(key.ok()) << key.status().message();
    EXPECT_EQ(key->type(), tags[i].key_type);
    EXPECT_EQ(key->length(), tags[i].key_length);
    std::vector<Entry> entries;
    ASSERT_TRUE(walk(*o.cdx, int(i), &entries).ok());
    // Indexed by record number, because the rows below are visited in file order and not in key
    // order.
    std::map<uint32_t, std::string> stored;
    for (auto& e : entries) stored[e.recno] = e.key;
    // Starts with a placeholder value; it is evaluated only for tags that have a FOR expression.
    Result<Expression> cond = Expression();
    if (!tags[i].for_expr.empty()) {
      cond = Expression::compile(tags[i].for_expr, o.dbf.fields);
      ASSERT_TRUE(cond.ok()) << cond.status().message();
      EXPECT_EQ(cond->type(), 'L');
    }
    std::set<std::string> seen;
    for (uint32_t r = 1; r <= o.dbf.records; ++r) {
      std::string k = key->key(o.dbf.record(r));
      bool member = tags[i].for_expr.empty() || cond->truth(o.dbf.record(r));
      // In a unique tag the first row with a key wins. The FOR result is tested first, so a row it
      // excludes does not claim the key: if rows 3 and 8 share a key and 3 fails the condition, 8
      // must be in the tag.
      if (tags[i].unique) member = member && seen.insert(k).second;
      auto it = stored.find(r);
      // Checks both directions: a row missing from the tag and a row that should not be there.
      EXPECT_EQ(it != stored.end(), member) << "record " << r;
      if (it != stored.end()) {
        EXPECT_EQ(hex(k), hex(it->second)) << "record " << r;
      }
    }
  }
}

TEST_P(IndexFixture, StructureCheckFindsNothingWrong) {
  Opened o = open_fixture(GetParam());
  ASSERT_TRUE(o.cdx);
  std::vector<std::string> problems;
  Status s = o.cdx->check(&problems);
  EXPECT_TRUE(s.ok()) << s.message();
  // Reports each problem as its own failure, so all of them show up in one run.
  for (auto& p : problems) ADD_FAILURE() << p;
}

// The fixture name becomes part of the test name, where googletest accepts only letters, digits
// and underscores, so fixture files must be named accordingly.
INSTANTIATE_TEST_SUITE_P(index_fixtures, IndexFixture, ::testing::ValuesIn(fixture_names()),
                         [](const auto& info) { return info.param; });

// Record numbers above 65535 make the entries of those leaves one byte
// wider; the tag must still give every row, in order, and seek into them.
TEST(index_fixture_wide, BigworkHasAllRowsAndSeeksPastTheSixteenBitRecords) {
  Opened o = open_fixture("bigwork");
  ASSERT_TRUE(o.cdx);
  int seq = o.cdx->find_tag("SEQ");
  ASSERT_GE(seq, 0);
  std::vector<Entry> entries;
  ASSERT_TRUE(walk(*o.cdx, seq, &entries).ok());
  // With record numbers counted from 1, an equal number of entries, no duplicates and a highest
  // number equal to the row count together mean that each row appears exactly once.
  EXPECT_EQ(entries.size(), o.dbf.records);
  std::set<uint32_t> all;
  for (auto& e : entries) all.insert(e.recno);
  EXPECT_EQ(all.size(), o.dbf.records);
  EXPECT_EQ(*all.rbegin(), o.dbf.records);
  auto w = o.cdx->walker(seq);
  auto key = Expression::compile(o.cdx->tags()[size_t(seq)].key, o.dbf.fields);
  ASSERT_TRUE(key.ok());
  // 65535 and 65536 sit on either side of the 16-bit limit. One walker serves all the seeks, so
  // none may depend on where the last one ended.
  for (uint32_t r : {1u, 65535u, 65536u, 70000u, o.dbf.records}) {
    std::string k = key->key(o.dbf.record(r));
    ASSERT_TRUE(w->seek_entry(k, r).ok());
    ASSERT_TRUE(w->valid()) << r;
    EXPECT_EQ(w->recno(), r);
    EXPECT_EQ(w->key(), k);
  }
}

}  // namespace
}  // namespace xbase::testing
