// The reference tables written by another xBase engine: every one lists
// exactly as that engine read it, and passes the check.
#include <gtest/gtest.h>

#include "xbase/table_tools.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

// Each name here goes through two tests: the listing from dump_table is compared with the table's
// stored .expect.txt, using the keys in its .keys file, and check_table must succeed. The xbtool
// tests reach the same functions through the shell and judge them by exit status and printed text,
// one on the stored tables and one on a table it builds in a scratch directory.
const char* const kFixtures[] = {"member1", "work",    "worker", "worker_vfp", "dups",   "trail", "collate",
                                 "empty",   "deleted", "packed", "numkey",     "bigwork", "shared"};

// Keys keep the order of the file, since the dump takes them in that order and its listing is
// compared whole. The carriage return goes first, so blank lines are still dropped when lines end
// in CRLF.
std::vector<std::string> keys_of(const std::string& table) {
  std::vector<std::string> keys;
  std::istringstream in(read_file(fixtures() + "/" + table + ".keys"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) keys.push_back(line);
  }
  return keys;
}

class store_fixture : public ::testing::TestWithParam<const char*> {};

TEST_P(store_fixture, ListsExactlyAsTheOtherEngineReadsIt) {
  std::string table = GetParam();
  std::string out;
  xbase::Status s = xbase::dump_table(fixtures(), table, keys_of(table), &out);
  ASSERT_TRUE(s.ok()) << s.to_string();
  std::string want = read_file(fixtures() + "/" + table + ".expect.txt");
  if (out != want) {
    // Show the first line that differs, not five megabytes.
    std::istringstream a(out), b(want);
    std::string la, lb;
    int n = 0;
    while (true) {
      // Both streams are read before either result is tested, so they stay on the same line
      // number. At the end of a listing getline leaves an empty string, equal to a blank line in
      // the other; ga != gb tells the two apart.
      bool ga = bool(std::getline(a, la)), gb = bool(std::getline(b, lb));
      ++n;
      if (!ga && !gb) break;
      if (la != lb || ga != gb) {
        ADD_FAILURE() << table << " line " << n << ":\n  got:  " << la.substr(0, 300) << "\n  want: " << lb.substr(0, 300);
        break;
      }
    }
  }
}

TEST_P(store_fixture, PassesTheCheck) {
  std::vector<std::string> problems;
  xbase::Status s = xbase::check_table(fixtures() + "/" + GetParam(), &problems);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_TRUE(s.ok()) << all;
}

INSTANTIATE_TEST_SUITE_P(all, store_fixture, ::testing::ValuesIn(kFixtures));

TEST(store_xbtool, DumpAndCheckFromTheCommandLine) {
  std::string cmd = quote(XBTOOL) + " dump " + quote(fixtures()) + " worker";
  for (const std::string& k : keys_of("worker")) cmd += " " + quote(k);
  int status = -1;
  std::string out = run(cmd, &status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(out == read_file(fixtures() + "/worker.expect.txt"));
  out = run(quote(XBTOOL) + " check " + quote(fixtures()) + " member1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "ok\n");
  run(quote(XBTOOL) + " check " + quote(fixtures()) + " nosuchtable", &status);
  EXPECT_EQ(status, 1);
}

TEST(store_xbtool, CreateLoadPackAndReindex) {
  Scratch s;
  const std::string x = quote(XBTOOL);
  int status = -1;
  run(x + " create " + quote(s.dir()) + " t " + quote("id1 C 6 0, id2 C 6 0, name C 10 0, bounus N 7 0") + " --tag " +
          quote("id=id1+id2") + " --tag " + quote("nd=name desc"),
      &status);
  ASSERT_EQ(status, 0);
  std::string rows;
  // Row i becomes record i + 1, and '*' marks it deleted. That is i = 0, 3, 6 and 9, so the pack
  // further down must leave 6 of the 10 rows.
  for (int i = 0; i < 10; ++i)
    rows += std::string(i % 3 ? "-" : "*") + "\t" + hex("000001") + "\t" + hex("00000" + std::to_string(i)) + "\t" +
            hex(i % 2 ? kFive : kHong) + "\t" + std::to_string(i * -100) + "\n";
  write_file(s.path("rows.txt"), rows);
  run(x + " load " + quote(s.dir()) + " t < " + quote(s.path("rows.txt")), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(run(x + " check " + quote(s.dir()) + " t", &status), "ok\n");
  std::string listing = run(x + " dump " + quote(s.dir()) + " t ID=" + hex("000001000004") + " ND=" + hex(kHong));
  // Record 5 is i = 4: live since 4 % 3 is 1, kHong since 4 is even, and -400. The four 20 bytes
  // are the blanks that fill NAME to its width of 10.
  EXPECT_NE(listing.find("rec 5 del=0 ID1=" + hex("000001") + " ID2=" + hex("000004") + " NAME=" + hex(kHong) +
                         "20202020 BOUNUS=-400\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("tag ND\n  key name\n  for \n  keytype C keysize 10\n  order descending\n"), std::string::npos);
  EXPECT_NE(listing.find("  ID off=5 on=5\n"), std::string::npos);
  run(x + " pack " + quote(s.dir()) + " t", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(run(x + " dump " + quote(s.dir()) + " t").find("reccount.header 6\n"), std::string::npos);
  run(x + " reindex " + quote(s.dir()) + " t", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run(x + " check " + quote(s.dir()) + " t", &status), "ok\n");
  // A line without the tab-separated fields must make load exit with an error.
  write_file(s.path("bad.txt"), "x\n");
  run(x + " load " + quote(s.dir()) + " t < " + quote(s.path("bad.txt")), &status);
  EXPECT_NE(status, 0);
}

}  // namespace
