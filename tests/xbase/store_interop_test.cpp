// Tables this store writes, read by independent readers on this machine:
// python3 dbfread and dbf for rows and memos, Perl's XBase::Index for the
// order of the tags.
#include <gtest/gtest.h>

#include <algorithm>

#include "xbase/table.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

// Tables are written through xbase::Cursor, then Python and Perl run as child processes and their
// output is compared with text built from the expected rows. The scripts are kept as strings and
// written to the scratch directory before use. This one prints texts as S plus upper-case hex:
// dbfread's live rows first, then its deleted ones, then dbf's rows in file order. The expected
// text has to follow the same order and format.
const char kReaders[] = R"PY(
import sys, dbfread, dbf
path = sys.argv[1]
def h(v):
    if isinstance(v, str): return 'S' + v.encode('cp949').hex().upper()
    if isinstance(v, (bytes, bytearray)): return 'B' + bytes(v).hex().upper()
    if v is None: return 'None'
    return repr(v)
t = dbfread.DBF(path, encoding='cp949', char_decode_errors='strict')
for r in t: print('dbfread live', ' '.join(h(v) for v in r.values()))
for r in t.deleted: print('dbfread del', ' '.join(h(v) for v in r.values()))
tb = dbf.Table(path, codepage='cp949')
tb.open(dbf.READ_ONLY)
for r in tb:
    print('dbf', 'del' if dbf.is_deleted(r) else 'live', ' '.join(h(r[i]) for i in range(len(tb.field_names))))
tb.close()
)PY";

// Prints the record numbers of one tag on a single line, in the order fetch gives them. If the
// open fails, the message from die reaches the callers through 2>&1 and shows in the failed
// comparison.
const char kOrder[] = R"PL(
use XBase::Index;
my ($file, $tag) = @ARGV;
my $i = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;
$i->prepare_select;
my @r;
while (my ($k, $v) = $i->fetch) { push @r, $v }
print join(" ", @r), "\n";
)PL";

// Used both to append a record and to build its expected text: record n is rows[n - 1]. Texts are
// kept without padding, and an empty memo is not written at all.
struct Row {
  std::string id1, id2, name, ymd;
  int bonus;
  double amount;
  const char* amount_repr;  // as Python prints the float
  std::string memo;
  bool deleted;
};

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST(store_interop, OtherReadersSeeTheSameRowsMemosAndTagOrder) {
  Scratch s;
  std::string path = s.path("work");
  XB_OK(xbase::create_table(path,
                         {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 10, 0}, {"ymd", 'C', 10, 0},
                          {"bounus", 'N', 7, 0}, {"amount", 'N', 9, 2}, {"memo", 'M', 0, 0}},
                         {{"id", "id1+id2"}, {"name", "name"}, {"ymd", "ymd", "", true}}));
  std::vector<Row> rows;
  const std::string names[] = {kFive, kHong, "Kim", "\xB3\xAA", kHong, "\xC8\xB2\xBA\xB8\xBF\xED\xC8\xAF"};
  const std::pair<double, const char*> amounts[] = {{0, "0.0"}, {-0.01, "-0.01"}, {12.5, "12.5"},
                                                    {-1234.75, "-1234.75"}, {999999.99, "999999.99"}};
  for (int i = 0; i < 240; ++i) {
    Row r;
    r.id1 = i % 5 ? "000001" : "000002";
    // 37 and 240 share no factor, so each id2 from 100000 to 100239 occurs once, and out of order:
    // i = 1 gives 100037, i = 7 gives 100019.
    r.id2 = std::to_string(100000 + (i * 37) % 240);
    r.name = names[i % 6];
    char ymd[11];
    // The cycles of 13, 12 and 28 repeat together only after 1092 rows, so all 240 dates differ.
    // The descending order below relies on this, as reversing the list would also turn round
    // records with equal keys.
    std::snprintf(ymd, sizeof ymd, "20%02d.%02d.%02d", 10 + i % 13, 1 + i % 12, 1 + i % 28);
    r.ymd = ymd;
    r.bonus = (i % 2 ? -1 : 1) * i * 1000;
    r.amount = amounts[i % 5].first;
    r.amount_repr = amounts[i % 5].second;
    // The third kind of memo holds a NUL and a 0x1A, bytes at which a reader looking for an end
    // mark would stop. The length 6 is given because the NUL would otherwise end the literal at
    // once.
    if (i % 3 == 0) r.memo = "";
    else if (i % 3 == 1) r.memo = std::string(size_t(i * 7), char('a' + i % 26));
    else r.memo = "line\r\n" + kFive + std::string("\0\x1A end", 6) + std::to_string(i);
    r.deleted = i % 11 == 4;
    rows.push_back(r);
  }
  {
    auto t = xbase::open_table(path, {});
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(*t);
    for (const Row& r : rows) {
      XB_OK(c.append({xbase::FieldValue::of_text("id1", r.id1), xbase::FieldValue::of_text("id2", r.id2),
                      xbase::FieldValue::of_text("name", r.name), xbase::FieldValue::of_text("ymd", r.ymd),
                      xbase::FieldValue::of_number("bounus", r.bonus), xbase::FieldValue::of_number("amount", r.amount)}));
      if (!r.memo.empty()) XB_OK(c.set_memo("memo", r.memo));
      if (r.deleted) XB_OK(c.mark_deleted());
    }
    // Rewrite some memos: shorter ones stay in place, longer ones move.
    for (uint32_t n = 2; n <= rows.size(); n += 9) {
      XB_OK(c.go(n));
      Row& r = rows[n - 1];
      // Steps of 9 from 2 reach only memos of plain letters (i % 3 == 1), so halving cannot split
      // a two-byte character and upset the strict decoding. Record 2 grows from 7 to 307 bytes,
      // record 11 shrinks from 70 to 35.
      r.memo = n % 2 ? r.memo.substr(0, r.memo.size() / 2) : r.memo + std::string(300, 'L');
      XB_OK(c.set_memo("memo", r.memo));
    }
  }

  // Rows and memos.
  write_file(s.path("readers.py"), kReaders);
  int status = -1;
  std::string got = run("/usr/bin/python3 " + quote(s.path("readers.py")) + " " + quote(path + ".dbf") + " 2>&1", &status);
  ASSERT_EQ(status, 0) << got;
  // dbfread strips the blanks that pad a text, dbf keeps them.
  auto line = [&](const char* reader, const Row& r, bool dbfread) {
    std::string m = r.memo.empty() ? (dbfread ? "None" : "S") : "S" + hex(r.memo);
    return std::string(reader) + (r.deleted ? " del " : " live ") + "S" + hex(r.id1) + " S" + hex(r.id2) + " S" +
           hex(dbfread ? rtrim(r.name) : pad(r.name, 10)) + " S" + hex(r.ymd) + " " + std::to_string(r.bonus) + " " + r.amount_repr + " " + m + "\n";
  };
  std::string want;
  for (const Row& r : rows)
    if (!r.deleted) want += line("dbfread", r, true);
  for (const Row& r : rows)
    if (r.deleted) want += line("dbfread", r, true);
  for (const Row& r : rows) want += line("dbf", r, false);
  {
    std::istringstream a(got), b(want);
    std::string la, lb;
    for (int n = 1; std::getline(b, lb); ++n) {
      if (!std::getline(a, la)) la = "(nothing)";
      if (la != lb) {
        ADD_FAILURE() << "line " << n << "\n  got:  " << la.substr(0, 400) << "\n  want: " << lb.substr(0, 400);
        break;
      }
    }
    if (std::getline(a, la)) ADD_FAILURE() << "more lines: " << la.substr(0, 400);
  }

  // Tag order: ascending tags as stored, the descending one reversed.
  write_file(s.path("order.pl"), kOrder);
  auto order = [&](const std::string& tag) {
    return run("perl " + quote(s.path("order.pl")) + " " + quote(path + ".cdx") + " " + tag + " 2>&1");
  };
  // Sorting pairs of key and record number puts equal keys, such as the repeated names, in record
  // order. std::string compares bytes as unsigned, so those above 0x7F come after ASCII.
  auto sorted = [&](auto key, bool reverse) {
    std::vector<std::pair<std::string, uint32_t>> k;
    for (uint32_t i = 0; i < rows.size(); ++i) k.push_back({key(rows[i]), i + 1});
    std::sort(k.begin(), k.end());
    if (reverse) std::reverse(k.begin(), k.end());
    std::string out;
    for (auto& [_, n] : k) out += (out.empty() ? "" : " ") + std::to_string(n);
    return out + "\n";
  };
  std::string stored_ymd = sorted([](const Row& r) { return r.ymd; }, false);
  // The first number is 14: i = 13 has id1 000001 and id2 100001, while the lowest id2, 100000,
  // belongs to i = 0 with id1 000002.
  EXPECT_EQ(order("ID"), sorted([](const Row& r) { return r.id1 + r.id2; }, false));
  EXPECT_EQ(order("NAME"), sorted([](const Row& r) { return pad(r.name, 10); }, false));
  EXPECT_EQ(order("YMD"), stored_ymd);  // stored ascending; the flag turns it round

  // And this store walks the descending tag from the newest date.
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok());
  // The expected order includes the 22 deleted rows, so the walk must see them. The setting is not
  // tied to this cursor and is put back after the walk.
  xbase::set_deleted_visible(true);
  xbase::Cursor c(*t);
  XB_OK(c.set_order("ymd"));
  std::string walked;
  XB_OK(c.first());
  while (!c.eof()) {
    walked += (walked.empty() ? "" : " ") + std::to_string(c.recno());
    XB_OK(c.next());
  }
  xbase::set_deleted_visible(false);
  EXPECT_EQ(walked + "\n", sorted([](const Row& r) { return r.ymd; }, true));
}

}  // namespace

namespace {

// The customer tags this system adds to work and card are plain tags of the
// structural index: changed in shared use by this store, Perl's
// XBase::Index reads them in the order of the rows python dbfread gives.
TEST(store_interop, OtherReadersSeeAnAddedTagKeptUpToDate) {
  Scratch s;
  const std::string path = s.path("work");
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"ymd", 'C', 10, 0}},
                            {{"ymd", "ymd", "", true}, {"id", "id1+id2+ymd", "", true}}));
  {
    auto t = xbase::open_table(path);
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(*t);
    for (int i = 0; i < 300; ++i) {
      char id2[8], ymd[16];
      // Keys repeat after 276 rows, the common cycle of 23 and 12, so records 1 and 277 share the
      // key 000001 000001 2024.01.01. Equal keys are expected in record order, and the result
      // starts with 1 277.
      std::snprintf(id2, sizeof id2, "%06d", 1 + (i * 37) % 23);
      std::snprintf(ymd, sizeof ymd, "2024.%02d.%02d", 1 + i % 12, 1 + (i * 7) % 28);
      XB_OK(c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                      xbase::FieldValue::of_text("ymd", ymd)}));
    }
    // Keys changed after the appends: the tag follows.
    for (uint32_t r = 5; r <= 300; r += 11) {
      XB_OK(c.go(r));
      // 99 lies above the 1 to 23 given out before, so each of these 27 keys moves to the far end
      // of the tag.
      XB_OK(c.set_text("id2", "000099"));
    }
  }
  write_file(s.path("order.pl"), kOrder);
  std::string perl = run("perl " + quote(s.path("order.pl")) + " " + quote(path + ".cdx") + " ID 2>&1");
  // The count from enumerate is the record number only because no row here is deleted; dbfread
  // leaves deleted rows out. The fields hold no blanks, so each key reads back as one word.
  write_file(s.path("rows.py"), "import sys, dbfread\n"
                                "for i, r in enumerate(dbfread.DBF(sys.argv[1])):\n"
                                "    print(r['ID1'] + r['ID2'] + r['YMD'], i + 1)\n");
  std::istringstream py(run("/usr/bin/python3 " + quote(s.path("rows.py")) + " " + quote(path + ".dbf") + " 2>&1"));
  std::vector<std::pair<std::string, uint32_t>> keys;
  std::string key;
  uint32_t recno = 0;
  while (py >> key >> recno) keys.push_back({key, recno});
  // Error text from Python does not parse as 300 pairs of key and number, so a failed reader stops
  // the test here.
  ASSERT_EQ(keys.size(), 300u);
  // XBase::Index reads a tag in storage order: for this descending tag the
  // reverse of the order the store walks it.
  std::sort(keys.begin(), keys.end());
  std::string want;
  for (auto& [k, r] : keys) want += (want.empty() ? "" : " ") + std::to_string(r);
  EXPECT_EQ(perl, want + "\n");
}

}  // namespace
