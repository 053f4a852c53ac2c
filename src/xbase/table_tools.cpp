/*
 * Turns a table into a text listing and checks a table for damage, opening it shared and read-only
 * in both cases. The listing prints header, fields, rows, tags and seeks in that order and returns
 * at the first failed step, while the check gathers problems and goes on where it can. The check
 * takes its row count from the file's size, tests rows and memo pointers with it, then compares
 * the index with keys worked out afresh from the rows. The listing switches the process's
 * deleted-rows setting as it goes, so that setting is shared state other cursors can see
 * meanwhile.
 */
#include "table_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "table_impl.h"

namespace xbase {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Bytes are taken as unsigned char: with a signed char, a byte from 0x80 up would give a negative
// index into kHex. Byte 0xE9 gives "E9".
std::string hex(std::string_view b) {
  std::string s;
  s.reserve(b.size() * 2);
  for (unsigned char c : b) {
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s;
}

// An odd length is refused before out is touched, but a bad digit further on leaves out partly
// filled, so use it only after true. "4a" gives 4 * 16 + 10 = 74, the letter J; empty input gives
// empty output and true.
bool unhex(std::string_view h, std::string* out) {
  if (h.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    auto v = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    *out += char(a * 16 + b);
  }
  return true;
}

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// An empty directory and "." add no prefix, and a separator already at the end is not doubled:
// "data" and "data/" both lead to "data/orders".
std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  char last = dir.back();
  return (last == '/' || last == '\\') ? dir + name : dir + "/" + name;
}

// Keeps the process's deleted-rows setting as it was.
class DeletedVisible {
 public:
  // The destructor puts the saved value back, so a function holding one of these may return early,
  // after an error too, without leaving the setting changed.
  DeletedVisible() : was_(deleted_visible()) {}
  ~DeletedVisible() { set_deleted_visible(was_); }

 private:
  bool was_;
};

// The null test comes before the switch, so a null field shows as (null) whatever its bytes hold.
// Text goes out as hex, which keeps blanks, line breaks and bytes of other codepages from
// upsetting the one-line row format.
std::string value_of(TableImpl& t, int i, const uint8_t* rec) {
  const dbf::Layout& l = t.layout();
  const Field& f = l.fields[size_t(i)];
  std::string_view raw(reinterpret_cast<const char*>(rec) + f.offset, size_t(f.width));
  if (dbf::field_is_null(l, i, rec)) return "(null)";
  switch (f.type) {
    case 'C':
    case '0':
      // The whole field width is shown, padding included: "AB" in a field three wide gives 414220.
      return hex(raw);
    case 'N':
    case 'F':
      return dbf::number_text(dbf::parse_number(raw), f.decimals);
    case 'D': {
      std::string d = dbf::field_text(l, i, rec);
      return d.empty() ? "(empty)" : d;
    }
    case 'L': {
      char c = raw[0];
      // A blank or a question mark counts as F here, like everything outside these four letters.
      return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
    }
    case 'T': {
      std::string d = dbf::field_text(l, i, rec);
      return d.empty() ? "(empty)" : d;
    }
    case 'V':
    case 'Q':
      return hex(dbf::field_text(l, i, rec));
    case 'M':
    case 'G':
    case 'P':
    case 'W': {
      auto v = t.memo_value(rec, i);
      // A memo that cannot be read becomes text in its row, so one bad pointer does not end the
      // listing. A good one shows its size in bytes before the hex: "AB" gives 2:4142.
      if (!v.ok()) return "(" + v.status().to_string() + ")";
      return std::to_string(v->size()) + ":" + hex(*v);
    }
  }
  return dbf::field_text(l, i, rec);
}

// Twenty numbers go on a line, so 45 rows take lines of 20, 20 and 5. An empty list writes
// nothing.
void recno_lines(const std::vector<uint32_t>& r, std::string* out) {
  for (size_t i = 0; i < r.size(); i += 20) {
    *out += "  ";
    for (size_t j = i; j < std::min(r.size(), i + 20); ++j) *out += " " + std::to_string(r[j]);
    *out += "\n";
  }
}

// Follows the cursor's current order under the current deleted-rows setting. The end is tested
// before a row number is taken, so an empty order gives an empty list; after a failure, out holds
// the rows reached so far.
Status walk(Cursor& c, std::vector<uint32_t>* out) {
  out->clear();
  Status s = c.first();
  while (s.ok() && !c.eof()) {
    out->push_back(c.recno());
    s = c.next();
  }
  return s;
}

// err is written on failure and otherwise left alone, so one Status can serve several calls and
// still hold an earlier error.
std::string landing(Cursor& c, const std::string& text, Status* err) {
  Status s = c.seek(text);
  if (!s.ok()) {
    *err = s;
    return "EOF";
  }
  return c.found() && !c.eof() ? std::to_string(c.recno()) : "EOF";
}

}  // namespace

// A seek is "TAG=hex", or just "hex" for the tag used last, with "-" standing for an empty key.
// After a failure past the opening, out holds the listing up to that point.
Status dump_table(const std::string& dir, const std::string& table, const std::vector<std::string>& seeks,
                  std::string* out) {
  std::string name = table;
  // A name that is nothing but the extension is kept, since cutting it would leave an empty name.
  if (name.size() > 4 && same_name(std::string_view(name).substr(name.size() - 4), ".dbf"))
    name.resize(name.size() - 4);
  OpenOptions how;
  how.share = Share::shared;
  how.read_only = true;
  auto opened = open_table(join_path(dir, name), how);
  if (!opened.ok()) return opened.status();
  std::shared_ptr<Table> holder = *opened;
  // holder keeps the table alive for as long as this reference is used; the cursor below is made
  // from the same pointer.
  auto& t = static_cast<TableImpl&>(*holder);
  t.flush_count();
  const dbf::Layout& l = t.layout();
  DeletedVisible keep;

  std::string& o = *out;
  o.clear();
  o += "listing 1\n";
  o += "table " + name + "\n";
  o += "version 0x" + hex2(l.version) + "\n";
  o += "reccount.header " + std::to_string(l.header_count) + "\n";
  o += "headerlen " + std::to_string(l.header_length) + "\n";
  o += "recordlen " + std::to_string(l.record_length) + "\n";
  o += "flags28 0x" + hex2(l.flags) + "\n";
  o += "codepage29 0x" + hex2(l.codepage) + "\n";
  for (const Field& f : l.fields)
    o += "field " + f.name + " " + std::string(1, f.type) + " " + std::to_string(f.width) + " " +
         std::to_string(f.decimals) + " offset=" + std::to_string(f.offset) + " flags=" + hex2(f.flags) + "\n";
  o += "fieldcount " + std::to_string(l.fields.size()) + "\n";
  // Asked once: the row loop keeps to this count even if another process appends rows while the
  // listing runs.
  auto rows = t.rows();
  if (!rows.ok()) return rows.status();
  o += "reccount.rdd " + std::to_string(*rows) + "\n";
  if (!t.memo()) {
    o += "memofile none\n";
  } else {
    // Refreshed first because in shared use another process may have moved the next free block
    // since the memo file was opened.
    Status s = t.memo()->refresh();
    if (!s.ok()) return s;
    o += std::string("memofile ") + (t.memo()->kind() == dbf::MemoKind::dbt ? "dbt" : "fpt") +
         " nextfree=" + std::to_string(t.memo()->next_free()) +
         " blocksize=" + std::to_string(t.memo()->block_size()) + "\n";
  }
  o += "records " + std::to_string(*rows) + "\n";
  std::vector<uint8_t> rec(l.record_length);
  for (uint32_t r = 1; r <= *rows; ++r) {
    Status s = t.read_row(r, rec.data());
    if (!s.ok()) return s;
    o += "rec " + std::to_string(r) + " del=" + (rec[0] == '*' ? "1" : "0");
    for (size_t i = 0; i < l.fields.size(); ++i)
      o += " " + l.fields[i].name + "=" + value_of(t, int(i), rec.data());
    o += "\n";
  }

  std::vector<TagInfo> tags = t.tags();
  o += "tags " + std::to_string(tags.size()) + "\n";
  Cursor c(holder);
  for (const TagInfo& tag : tags) {
    o += "tag " + tag.name + "\n";
    o += "  key " + tag.key + "\n";
    o += "  for " + tag.for_expr + "\n";
    o += std::string("  keytype ") + tag.key_type + " keysize " + std::to_string(tag.key_length) + "\n";
    o += std::string("  order ") + (tag.descending ? "descending" : "ascending") + "\n";
    o += std::string("  unique ") + (tag.unique ? "yes" : "no") + "\n";
    Status s = c.set_order(tag.name);
    if (!s.ok()) return s;
    std::vector<uint32_t> r;
    // The order is walked twice, with deleted rows visible and then hidden. With three rows in the
    // tag and one of them deleted, recnos.all is 3 and recnos.deletedon is 2.
    set_deleted_visible(true);
    s = walk(c, &r);
    if (!s.ok()) return s;
    o += "  recnos.all " + std::to_string(r.size()) + "\n";
    recno_lines(r, &o);
    set_deleted_visible(false);
    s = walk(c, &r);
    if (!s.ok()) return s;
    o += "  recnos.deletedon " + std::to_string(r.size()) + "\n";
    recno_lines(r, &o);
  }

  o += "seeks " + std::to_string(seeks.size()) + "\n";
  // Lives outside the loop so that a tag named in one seek stays in force for the next: "NAME=41"
  // followed by "42" looks up both in NAME. Before a tag is named, the first one is used.
  std::string tag_name = tags.empty() ? std::string() : tags.front().name;
  for (const std::string& k : seeks) {
    std::string h = k;
    size_t eq = k.find('=');
    if (eq != std::string::npos) {
      tag_name = k.substr(0, eq);
      h = k.substr(eq + 1);
    }
    std::string text;
    if (h != "-" && !unhex(h, &text))
      return Status(Code::invalid_argument, "seek key '" + k + "' is not hex");
    int ti = t.tag_index(tag_name);
    if (ti < 0) return Status(Code::not_found, "no tag " + tag_name);
    const std::string& shown = t.tag_states()[size_t(ti)].info.name;
    o += "seek " + shown + "=" + h + "\n";
    Status s = c.set_order(shown);
    if (!s.ok()) return s;
    Status err;
    // The same key is sought under both settings. A key whose single row, 5, is deleted gives
    // off=5 on=EOF.
    set_deleted_visible(true);
    std::string off = landing(c, text, &err);
    set_deleted_visible(false);
    std::string on = landing(c, text, &err);
    if (!err.ok()) return err;
    o += "  " + shown + " off=" + off + " on=" + on + "\n";
  }
  o += "end\n";
  return Status::Ok();
}

// ---- check ------------------------------------------------------------------------

namespace {

// Sorts by key bytes, then by row number. std::string compares its characters as unsigned, so
// bytes from 0x80 up come after ASCII.
struct Entry {
  std::string key;
  uint32_t recno;
  bool operator<(const Entry& o) const {
    int c = key.compare(o.key);
    return c != 0 ? c < 0 : recno < o.recno;
  }
  bool operator==(const Entry& o) const { return recno == o.recno && key == o.key; }
};

std::string show_entry(const Entry& e) { return "(" + hex(e.key) + ", row " + std::to_string(e.recno) + ")"; }

// Builds the entries the rows call for, reads those the tag holds, and compares the two lists
// place by place. The caller holds the index read lock.
void check_tag(TableImpl& t, const TagState& ts, uint32_t rows, std::vector<std::string>* problems) {
  const std::string where = "tag " + ts.info.name + ": ";
  if (!ts.usable) {
    problems->push_back(where + "cannot be checked: " + t.read_only_reason());
    return;
  }
  std::vector<Entry> want;
  std::vector<uint8_t> rec(t.layout().record_length);
  for (uint32_t r = 1; r <= rows; ++r) {
    if (!t.read_row(r, rec.data()).ok()) break;
    // From the expression itself, not the store's shortcut for plain keys.
    if (t.in_tag(ts, rec.data())) {
      std::string k = ts.key.key(rec.data());
      // Brings the key to the tag's fixed length, or equal keys would compare as different: "AB"
      // in a character tag of length 4 becomes "AB" and two spaces, other types are filled with
      // zero bytes.
      k.resize(size_t(ts.info.key_length), ts.info.key_type == 'C' ? ' ' : '\0');
      want.push_back({std::move(k), r});
    }
  }
  std::sort(want.begin(), want.end());
  // Equal keys lie together with the lowest row first, so that row is the one kept: (A,3), (A,7),
  // (B,2) becomes (A,3), (B,2).
  if (ts.info.unique) {
    std::vector<Entry> first;
    for (Entry& e : want)
      if (first.empty() || first.back().key != e.key) first.push_back(std::move(e));
    want = std::move(first);
  }
  // Must follow the unique step, which would otherwise keep the highest row of each key. Equal
  // keys now run from high row numbers to low.
  if (ts.info.descending) std::reverse(want.begin(), want.end());

  auto w = t.cdx()->walker(ts.cdx_index);
  if (!w) {
    problems->push_back(where + "cannot be walked");
    return;
  }
  std::vector<Entry> have;
  Status s = w->first();
  // A tag has at most one entry per row, so reaching this bound means the walk is going round;
  // without it a loop of pages would fill memory. Ten rows allow 36 entries. The sum is 64-bit
  // because twice the row count can pass 32 bits.
  uint64_t guard = uint64_t(rows) * 2 + 16;
  while (s.ok() && w->valid() && have.size() < guard) {
    have.push_back({w->key(), w->recno()});
    s = w->next();
  }
  if (!s.ok()) problems->push_back(where + s.to_string());
  if (have.size() >= guard) problems->push_back(where + "its entries do not end (a loop of pages)");
  size_t mismatches = 0;
  size_t n = std::min(have.size(), want.size());
  // One missing entry shifts those after it: rows 1, 3, 4 against 1, 2, 3, 4 give two mismatches
  // and a differing count. Hence five are spelled out and the rest just counted.
  for (size_t i = 0; i < n; ++i) {
    if (have[i] == want[i]) continue;
    if (mismatches < 5)
      problems->push_back(where + "entry " + std::to_string(i + 1) + " is " + show_entry(have[i]) +
                          ", the rows give " + show_entry(want[i]));
    ++mismatches;
  }
  if (mismatches > 5) problems->push_back(where + std::to_string(mismatches) + " entries out of place in all");
  if (have.size() != want.size())
    problems->push_back(where + "holds " + std::to_string(have.size()) + " entries, the rows give " +
                        std::to_string(want.size()));
}

}  // namespace

// Returns Ok exactly when problems stays empty; otherwise the status carries the first problem as
// its message and the list has the details.
Status check_table(const std::string& dbf_path, std::vector<std::string>* problems) {
  problems->clear();
  OpenOptions how;
  how.share = Share::shared;
  how.read_only = true;
  auto opened = open_table(dbf_path, how);
  if (!opened.ok()) {
    problems->push_back(opened.status().to_string());
    return Status(Code::corrupt, problems->front());
  }
  std::shared_ptr<Table> holder = *opened;
  auto& t = static_cast<TableImpl&>(*holder);
  // The count is compared with the header bytes in the file below, so one still held back has to
  // be written first.
  t.flush_count();
  const dbf::Layout& l = t.layout();
  File* f = t.dbf_file();

  // Header against the file.
  auto size = f->size();
  if (!size.ok()) {
    problems->push_back(size.status().to_string());
    return Status(Code::io_error, problems->front());
  }
  uint32_t rows = dbf::rows_in(l, *size);
  uint8_t count_bytes[4];
  size_t got = 0;
  f->read_at(4, count_bytes, 4, &got);
  // The count is stored low byte first: 2C 01 00 00 is 300. The casts come before the shifts so
  // that a high top byte does not land in the sign bit of an int.
  uint32_t header_count = uint32_t(count_bytes[0]) | (uint32_t(count_bytes[1]) << 8) |
                          (uint32_t(count_bytes[2]) << 16) | (uint32_t(count_bytes[3]) << 24);
  if (header_count != rows)
    problems->push_back("header counts " + std::to_string(header_count) + " rows, the file holds " +
                        std::to_string(rows));
  // Computed in 64 bits, as rows times record length can pass 4 GiB. With a header of 296 bytes
  // and ten rows of 50, end is 796: a 797-byte file ending in the 0x1A end mark passes, one of 820
  // bytes has 24 stray bytes.
  uint64_t end = l.header_length + uint64_t(rows) * l.record_length;
  if (*size > end) {
    uint8_t last = 0;
    f->read_at(end, &last, 1, &got);
    if (*size > end + 1 || last != 0x1A)
      problems->push_back(std::to_string(*size - end) + " stray bytes after the last row (a row cut short)");
  }

  // Rows: deleted flags and memo pointers.
  std::vector<uint8_t> rec(l.record_length);
  size_t row_problems = 0;
  // Lists the first 20 row problems but counts on, so a badly damaged table gives a short report
  // with the total after it.
  auto row_problem = [&](const std::string& p) {
    if (row_problems++ < 20) problems->push_back(p);
  };
  if (t.memo()) t.memo()->refresh();
  for (uint32_t r = 1; r <= rows; ++r) {
    Status s = t.read_row(r, rec.data());
    if (!s.ok()) {
      row_problem("row " + std::to_string(r) + ": " + s.to_string());
      // The first row that cannot be read ends this pass; the index is still checked afterwards.
      break;
    }
    if (rec[0] != ' ' && rec[0] != '*')
      row_problem("row " + std::to_string(r) + ": deleted flag is 0x" + hex2(rec[0]));
    for (size_t i = 0; i < l.fields.size(); ++i) {
      const Field& fd = l.fields[i];
      if (!dbf::is_memo_type(fd.type)) continue;
      uint32_t block = 0;
      s = dbf::memo_block(l, fd, rec.data(), &block);
      if (!s.ok()) {
        row_problem("row " + std::to_string(r) + ": " + s.message());
        continue;
      }
      // Block 0 means the memo is empty, so it is accepted even when there is no memo file.
      if (block == 0) continue;
      if (!t.memo()) {
        row_problem("row " + std::to_string(r) + " field " + fd.name + ": no memo file");
        continue;
      }
      uint32_t len = 0;
      s = t.memo()->check(block, &len);
      // The next free block is compared for fpt files alone, and only once the block itself has
      // passed. With next free at 40, block 39 is accepted and block 40 reported.
      if (!s.ok()) row_problem("row " + std::to_string(r) + " field " + fd.name + ": " + s.message());
      else if (t.memo()->kind() == dbf::MemoKind::fpt && block >= t.memo()->next_free())
        row_problem("row " + std::to_string(r) + " field " + fd.name + ": memo block " + std::to_string(block) +
                    " lies past the next free block " + std::to_string(t.memo()->next_free()));
    }
  }
  if (row_problems > 20) problems->push_back(std::to_string(row_problems) + " row problems in all");

  // The index.
  if (t.cdx()) {
    // Held to the end of this block, so the page check and the tag walks see the index without
    // another process changing it in between.
    ScopedLock lock;
    Status s = t.begin_index_read(&lock);
    if (!s.ok()) {
      problems->push_back(s.to_string());
    } else {
      std::vector<std::string> page_problems;
      s = t.cdx()->check(&page_problems);
      for (const std::string& p : page_problems) problems->push_back(p);
      // The status is added only when no page problem explains it, to avoid reporting one failure
      // twice.
      if (!s.ok() && page_problems.empty()) problems->push_back(s.to_string());
      for (const TagState& ts : t.tag_states()) check_tag(t, ts, rows, problems);
    }
  } else if (l.flags & dbf::kFlagCdx) {
    // Without the header flag, a table with no index is normal and nothing is reported.
    problems->push_back("the header says the table has an index file, but " + t.cdx_path() + " is missing");
  }
  if (problems->empty()) return Status::Ok();
  return Status(Code::corrupt, problems->front());
}

}  // namespace xbase
