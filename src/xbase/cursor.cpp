// Cursors: moves in stored or tag order, seeks, filters, reads and writes of
// the current row.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "table_impl.h"

namespace xbase {

namespace {
// One flag for the whole process. visible() reads it for every row it tests, so a change counts
// from the next row looked at and does not move a cursor already standing on a row.
std::atomic<bool> g_deleted_visible{false};

// Lead bytes of the double-byte code page 949. The test works only on a byte known to start a
// character, since a trail byte can fall in the same range.
bool cp949_lead(uint8_t c) { return c >= 0x81 && c <= 0xFE; }

// Cut text to width bytes without leaving half of a double-byte character.
std::string fit_text(std::string_view bytes, size_t width, bool binary) {
  if (bytes.size() <= width) return std::string(bytes);
  if (binary) return std::string(bytes.substr(0, width));
  // Characters are walked from the start because a byte alone does not tell whether it is a lead
  // or a trail. With one single-byte and then one double-byte character and a width of 2, i goes
  // to 1, the next step would reach 3, and only the first byte is kept.
  size_t i = 0;
  while (i < width) {
    size_t step = cp949_lead(uint8_t(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
    if (i + step > width) break;
    i += step;
  }
  return std::string(bytes.substr(0, i));
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Writes the lowest byte first by shifting, so the stored order does not depend on the byte order
// of the host.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put_le64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

void set_deleted_visible(bool visible) { g_deleted_visible.store(visible); }
bool deleted_visible() { return g_deleted_visible.load(); }

// A prefix test, not a symmetric comparison: "ABC" equals "AB" here, but "AB" does not equal
// "ABC". An empty right side matches everything. Filters, ranges and seeks all build on this, so
// the order of the arguments matters.
bool text_equal(std::string_view left, std::string_view right) {
  return right.size() <= left.size() && left.compare(0, right.size(), right) == 0;
}

// The result is a view into the row's own bytes, so it lives no longer than they do. A missing row
// and an unknown field both give an empty view.
std::string_view RecordRef::raw(std::string_view field) const {
  if (!table || !bytes) return {};
  int i = table->field_index(field);
  if (i < 0) return {};
  const Field& f = table->fields()[size_t(i)];
  return std::string_view(reinterpret_cast<const char*>(bytes) + f.offset, size_t(f.width));
}

double RecordRef::number(std::string_view field) const {
  if (!table || !bytes) return 0;
  int i = table->field_index(field);
  if (i < 0) return 0;
  return dbf::field_number(table->fields()[size_t(i)], bytes);
}

// ---- the cursor -------------------------------------------------------------------

struct Cursor::Impl {
  // Shares ownership of the table, which keeps the raw pointer t valid for the life of the cursor.
  std::shared_ptr<Table> holder;
  TableImpl* t = nullptr;
  // Index into the table's tag states; -1 means stored order.
  int order = -1;
  std::vector<Predicate> filters;
  enum class Pos { row, eof, bof } pos = Pos::eof;
  // Set only while pos is row; at either end it is 0.
  uint32_t recno = 0;
  // Also the buffer that scans read candidate rows into, so after a move that ran off an end it
  // holds some rejected row. Only pos tells whether the bytes are the current row. Mutable because
  // current() refreshes it from const readers.
  mutable std::vector<uint8_t> rec;
  mutable uint64_t rec_generation = 0;  // the table's data generation when rec was read
  // Set by the seeks. Plain steps leave it alone, except that a move with nothing to see clears
  // it.
  bool found = false;
  // Kept between moves and shared by tag steps, seeks and the collecting of a range in stored
  // order. walker_tag names the tag it was made for.
  std::unique_ptr<CdxFile::Walker> walker;
  int walker_tag = -1;
  // The table's generation when the walker last landed on a row. Together with walker_on_row it
  // lets reposition() skip the search.
  uint64_t walker_gen = 0;
  bool walker_on_row = false;
  std::string pos_key;
  bool pos_known = false;  // pos_key is the current row's key in the order's tag

  // Equalities of the filter (FieldEquals), their values as asked at the
  // start of the current move, and the key range they make.
  struct Term {
    int field = -1;
    std::function<std::string()> value;
  };
  std::vector<Term> terms;
  std::vector<std::string> term_values;
  bool matches_none = false;  // an equality no row can meet (a value wider than its field)
  bool filtered_out = false;  // filter_out_all()
  int range_tag = -1;         // the tag walked for the range, -1: none
  std::string range_prefix;   // the leading key bytes every row of the range has
  // Stored order over a range: the range's rows in stored order, as the
  // index stood at generation cand_gen.
  std::vector<uint32_t> cands;
  // cand_tag, cand_prefix and cand_gen together say what cands was collected for; if one of them
  // differs, the list is collected again.
  int cand_tag = -1;
  std::string cand_prefix;
  uint64_t cand_gen = 0;

  // The cast relies on every Table handed in being a TableImpl. The row buffer gets its size here
  // once, and the table is told of one more cursor.
  explicit Impl(std::shared_ptr<Table> table) : holder(std::move(table)) {
    t = static_cast<TableImpl*>(holder.get());
    rec.resize(t->layout().record_length);
    t->cursor_added();
  }
  // Runs before the members are destroyed, so holder still keeps the table alive for this call.
  ~Impl() { t->cursor_removed(); }

  // Goes from the cheap tests to the dear ones: the deletion mark, then the equalities on raw
  // bytes, then the predicates. It uses term_values and matches_none as plan_range() left them, so
  // a move has to plan before it tests rows.
  bool visible(uint32_t r, const uint8_t* bytes) const {
    if (!deleted_visible() && bytes[0] == '*') return false;
    if (matches_none) return false;
    for (size_t i = 0; i < terms.size(); ++i) {
      const Field& f = t->fields()[size_t(terms[i].field)];
      std::string_view raw(reinterpret_cast<const char*>(bytes) + f.offset, size_t(f.width));
      // A value shorter than its field matches as a prefix: "AB" accepts a field holding "ABC  ",
      // and an empty value accepts every row.
      if (!text_equal(raw, term_values[i])) return false;
    }
    if (filters.empty()) return true;
    RecordRef ref{t, r, bytes};
    for (const Predicate& p : filters)
      if (!p(ref)) return false;
    return true;
  }

  // Clearing walker_on_row keeps a later reposition() from taking the walker's entry for the
  // current row.
  void at_eof() {
    pos = Pos::eof;
    recno = 0;
    walker_on_row = false;
  }
  void at_bof() {
    pos = Pos::bof;
    recno = 0;
    walker_on_row = false;
  }

  // The current row, read again when another process may have changed it.
  const uint8_t* current() const {
    if (pos != Pos::row) return nullptr;
    // A shared table is read again on every access, as another process may have written the row.
    // Otherwise the row is read only when the data generation has moved since. Once the table is
    // closed, the bytes last read are still served.
    if ((t->shared() || rec_generation != t->data_generation()) && !t->closed()) {
      t->read_row(recno, rec.data());
      rec_generation = t->data_generation();
    }
    return rec.data();
  }

  const TagState* tag() const {
    // A null result sends callers to stored order. The upper bound covers an order index that no
    // longer fits the table's list of tags.
    if (order < 0 || size_t(order) >= t->tag_states().size()) return nullptr;
    return &t->tag_states()[size_t(order)];
  }

  // The tag whose leading key fields the equalities fix (the order's tag, or
  // in stored order the tag that fixes the most key bytes), and the key
  // bytes they fix. Asked at the start of every move.
  void plan_range() {
    // Everything is worked out anew for each move, since the filter values come from functions
    // that may answer differently next time.
    range_tag = -1;
    range_prefix.clear();
    matches_none = filtered_out;
    term_values.resize(terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
      // An equality without a function counts as an empty value, which every row meets.
      term_values[i] = terms[i].value ? terms[i].value() : std::string();
      if (term_values[i].size() > size_t(t->fields()[size_t(terms[i].field)].width)) matches_none = true;
    }
    if (terms.empty() || matches_none || !t->cdx()) return;
    const auto& tags = t->tag_states();
    for (size_t k = 0; k < tags.size(); ++k) {
      // With an order set, only its own tag may give the range, because the rows must come in that
      // order. In stored order every tag is a candidate.
      if (order >= 0 && int(k) != order) continue;
      const TagState& ts = tags[k];
      // A tag with a condition or a unique tag may leave out rows that the filter accepts, so a
      // range taken from it could miss them.
      if (!ts.usable || ts.has_cond || ts.info.unique || ts.plain.empty()) continue;
      std::string prefix;
      // Follows the key's fields from the left while equalities fix them. For a key of a 3-byte
      // and a 4-byte field, the values "AB1" and "X" give the prefix "AB1X". With "AB" for the
      // first field it stops at "AB", because the key's third byte is unknown and the second field
      // cannot be joined on.
      for (const auto& [off, width] : ts.plain) {
        const std::string* v = nullptr;
        for (size_t i = 0; i < terms.size() && !v; ++i)
          if (t->fields()[size_t(terms[i].field)].offset == off) v = &term_values[i];
        if (!v) break;
        prefix += *v;
        if (v->size() < size_t(width)) break;
      }
      // The longest prefix wins and a tie keeps the earlier tag. An empty prefix is never longer,
      // so range_tag then stays -1.
      if (prefix.size() > range_prefix.size()) {
        range_tag = int(k);
        range_prefix = std::move(prefix);
      }
    }
  }

  // Every move starts here. The functions behind the filter values are called before the table's
  // begin_move().
  Status start_move() {
    plan_range();
    return t->begin_move();
  }
  // No row can be seen: the move ends at once.
  bool nothing_to_see(bool forward) {
    // Only meaningful after start_move(), which sets matches_none. It spares the move from reading
    // rows when none can pass.
    if (!matches_none) return false;
    found = false;
    if (forward) at_eof();
    else at_bof();
    return true;
  }

  bool in_range(const std::string& key) const { return text_equal(key, range_prefix); }
  // Whether key lies before the range in the walked tag's direction.
  bool before_range(const std::string& key) const {
    // Compares only as many key bytes as the prefix has. For the prefix "AB", the key "AA1" lies
    // before the range in an ascending tag and after it in a descending one.
    int c = key.compare(0, range_prefix.size(), range_prefix);
    return t->tag_states()[size_t(range_tag)].info.descending ? c > 0 : c < 0;
  }

  // Called when the row was reached or changed without the walker. It computes the row's key from
  // rec, so rec must already hold the row, and it makes the next step search for the entry. For a
  // tag whose key cannot be computed, pos_known stays false and reposition() walks the tag
  // instead.
  void note_position() {
    walker_on_row = false;
    const TagState* ts = tag();
    pos_known = ts && ts->usable && pos == Pos::row;
    if (pos_known) pos_key = t->key_of(*ts, rec.data());
  }

  // ---- stored order
  // The current row becomes row r, whose bytes are in rec.
  void on_row(uint32_t r) {
    // Recording the generation here tells current() that rec is fresh, so an unshared table does
    // not read the row twice.
    pos = Pos::row;
    recno = r;
    rec_generation = t->data_generation();
  }

  // Tests the row from itself first, so steps pass the neighbour of the current row. If a read
  // fails, the position stays as it was, though rec may have been overwritten.
  Status scan(uint32_t from, bool forward) {
    if (range_tag >= 0) return range_scan(from, forward);
    auto n = t->rows_in_move();
    if (!n.ok()) return n.status();
    if (!forward && from > *n) from = *n;
    // Going back, r falls to 0 after row 1 and ends the loop. Going forward from the last row,
    // from is already n + 1 and no row is read. Both cases fall through to the end state.
    for (uint32_t r = from; r >= 1 && r <= *n; forward ? ++r : --r) {
      Status s = t->read_row_in_move(r, rec.data());
      if (!s.ok()) return s;
      if (visible(r, rec.data())) {
        on_row(r);
        return Status::Ok();
      }
    }
    if (forward)
      at_eof();
    else
      at_bof();
    return Status::Ok();
  }

  // The rows of the range in stored order: from the index, kept while the
  // index stands as it was read.
  Status collect() {
    // The list is reused only for the same tag, the same prefix and an unchanged index, so a run
    // of steps over one range collects once.
    if (cand_tag == range_tag && cand_prefix == range_prefix && cand_gen == t->cdx()->generation())
      return Status::Ok();
    Status s = walker_for(range_tag);
    if (!s.ok()) return s;
    // This local list hides the member found, which keeps the result of the last seek.
    std::vector<uint32_t> found;
    s = walker->seek(range_prefix);
    // Keys that share a prefix lie next to each other in the tag, so the first key outside the
    // range ends the walk.
    while (s.ok() && walker->valid() && in_range(walker->key())) {
      found.push_back(walker->recno());
      s = walker->next();
    }
    if (!s.ok()) return s;
    // The walk gives rows in key order; sorting the numbers gives stored order and allows the
    // binary search in range_scan(). The members are replaced only after the whole walk succeeded,
    // so an error leaves the old list and its labels matching.
    std::sort(found.begin(), found.end());
    cands = std::move(found);
    cand_tag = range_tag;
    cand_prefix = range_prefix;
    cand_gen = t->cdx()->generation();
    return Status::Ok();
  }

  Status range_scan(uint32_t from, bool forward) {
    Status s = t->index_read([&] { return collect(); });
    if (!s.ok()) return s;
    // With candidates 3, 7 and 9 and from at 8, forward starts at 9. Backward the bound also
    // points at 9, and the decrement before use gives 7. A candidate equal to from is included
    // both ways.
    auto it = forward ? std::lower_bound(cands.begin(), cands.end(), from)
                      : std::upper_bound(cands.begin(), cands.end(), from);
    for (;;) {
      if (forward ? it == cands.end() : it == cands.begin()) break;
      uint32_t r = forward ? *it++ : *--it;
      s = t->read_row_in_move(r, rec.data());
      // An index entry whose row is not found is passed over; any other failure ends the move.
      if (!s.ok() && s.code() != Code::not_found) return s;
      // The full filter still runs, because the prefix may cover only some of the equalities or
      // part of a field.
      if (s.ok() && visible(r, rec.data())) {
        on_row(r);
        return Status::Ok();
      }
    }
    if (forward)
      at_eof();
    else
      at_bof();
    return Status::Ok();
  }

  // ---- tag order
  Status walker_for(int tag) {
    if (tag < 0 || size_t(tag) >= t->tag_states().size() || !t->cdx())
      return Status(Code::not_found, "the order's tag is gone");
    const TagState& ts = t->tag_states()[size_t(tag)];
    // A walker belongs to one tag. Changing the tag makes a new one, and its position says nothing
    // about the current row until it lands or is repositioned.
    if (!walker || walker_tag != tag) {
      walker = t->cdx()->walker(ts.cdx_index);
      if (!walker) return Status(Code::not_found, "tag " + ts.info.name + " cannot be walked");
      walker_tag = tag;
      walker_on_row = false;
    }
    return Status::Ok();
  }

  Status ensure_walker() { return walker_for(order); }

  // From the walker's entry on, the first visible row in the given direction.
  Status land(bool forward) {
    // Shared, the row count is not asked for: a row past the end of the file
    // simply does not read.
    uint32_t limit = 0xFFFFFFFFu;
    if (!t->shared()) {
      auto n = t->rows();
      if (!n.ok()) return n.status();
      limit = *n;
    }
    while (walker->valid()) {
      // The walker goes on through the tag past the range, so leaving the prefix has to end the
      // move just as the end of the tag does.
      if (range_tag >= 0 && !in_range(walker->key())) break;
      uint32_t r = walker->recno();
      if (r >= 1 && r <= limit) {
        Status s = t->read_row_in_move(r, rec.data());
        if (!s.ok() && s.code() != Code::not_found) return s;
        if (s.ok() && visible(r, rec.data())) {
          on_row(r);
          // The key is taken from the index entry, not computed from the row, so the position is
          // known even for a tag whose key the store cannot compute.
          pos_key = walker->key();
          pos_known = true;
          walker_on_row = true;
          walker_gen = t->generation();
          return Status::Ok();
        }
      }
      Status s = forward ? walker->next() : walker->prev();
      if (!s.ok()) return s;
    }
    if (forward) at_eof();
    else at_bof();
    return Status::Ok();
  }

  // Puts the walker on the current row's entry; false when it is not there
  // any more (the row changed its key), with the walker at the nearest one.
  // While this process has not changed the index since the walker stood on
  // the row, the walker is still there; a change another process made (seen
  // at the refresh before this read) the walker notices itself and goes on
  // from where its entry was.
  Result<bool> reposition() {
    if (walker_on_row && walker_gen == t->generation() && walker->valid() && walker->recno() == recno)
      return true;
    if (!pos_known) {
      // A tag whose key the store cannot compute: look for the row's entry.
      Status s = walker->first();
      while (s.ok() && walker->valid() && walker->recno() != recno) s = walker->next();
      if (!s.ok()) return s;
      if (!walker->valid()) {
        // Not in the tag at all (a FOR condition): go on from its start.
        s = walker->first();
        if (!s.ok()) return s;
        return false;
      }
      pos_key = walker->key();
      pos_known = true;
      return true;
    }
    // Several rows can share one key, so the record number is needed to find the right entry among
    // them.
    Status s = walker->seek_entry(pos_key, recno);
    if (!s.ok()) return s;
    if (walker->valid() && walker->recno() == recno) return true;
    s = walker->seek_nearest(pos_key);
    if (!s.ok()) return s;
    return false;
  }

  Status tag_step(bool forward) {
    // Finding the old place, stepping and landing on a visible row all run within one index_read()
    // call.
    return t->index_read([&] { return tag_step_read(forward); });
  }

  Status tag_step_read(bool forward) {
    Status s = ensure_walker();
    if (!s.ok()) return s;
    auto on = reposition();
    if (!on.ok()) return on.status();
    // On its own entry the walker must step off it first. If the entry is gone, it already stands
    // at the next one: with keys A and E left around a vanished C, forward lands on E without a
    // step, while backward must step to A.
    if (*on) {
      s = forward ? walker->next() : walker->prev();
      if (!s.ok()) return s;
    } else if (!forward) {
      // The walker stands on the first entry after the old position.
      s = walker->valid() ? walker->prev() : walker->last();
      if (!s.ok()) return s;
    }
    if (range_tag >= 0 && walker->valid() && !in_range(walker->key())) {
      // Outside the range (the row left it, or the range moved): on to its
      // start when it still lies ahead, or to its end when behind.
      bool before = before_range(walker->key());
      if (forward && before) return range_edge(true);
      if (!forward && !before) return range_edge(false);
    }
    return land(forward);
  }

  Status tag_edge(bool first) {
    return t->index_read([&] { return tag_edge_read(first); });
  }

  // The first or last visible row of the range.
  Status range_edge(bool first) {
    // For the last row the walker goes just past the range and steps back one. If nothing follows
    // the range, the tag's last entry is taken. An empty range needs no case here, since land()
    // finds the key outside it.
    Status s = first ? walker->seek(range_prefix) : walker->seek_past(range_prefix);
    if (!s.ok()) return s;
    if (!first) s = walker->valid() ? walker->prev() : walker->last();
    if (!s.ok()) return s;
    return land(first);
  }

  Status tag_edge_read(bool first) {
    Status s = ensure_walker();
    if (!s.ok()) return s;
    if (range_tag >= 0) return range_edge(first);
    s = first ? walker->first() : walker->last();
    if (!s.ok()) return s;
    return land(first);
  }

  // The seek text as key bytes of the order's tag; numbers and dates are
  // given as text ("-12.5", "20240131") and turned into their key form.
  Status seek_key(std::string_view text, std::string* key) {
    // The tag is used without a test; seek() has already refused a cursor without an order.
    const TagState* ts = tag();
    switch (ts->info.key_type) {
      case 'N': {
        double v = 0;
        if (!dbf::read_number(text, &v))
          return Status(Code::invalid_argument, "'" + std::string(text) + "' is not a number");
        *key = numeric_key(v);
        return Status::Ok();
      }
      case 'D': {
        std::string digits;
        // Keeps the digits only, so "2024-01-31" and "20240131" give the same key.
        for (char c : text)
          if (c >= '0' && c <= '9') digits += c;
        // A blank date is sought under the key of 0, while text that is neither blank nor a date
        // is refused below.
        if (digits.empty() && std::string_view(text).find_first_not_of(' ') == std::string_view::npos) {
          *key = numeric_key(0);
          return Status::Ok();
        }
        int64_t jd = dbf::julian_day(digits);
        if (jd == 0) return Status(Code::invalid_argument, "'" + std::string(text) + "' is not a date");
        *key = numeric_key(double(jd));
        return Status::Ok();
      }
      default:
        *key = std::string(text);
        return Status::Ok();
    }
  }

  Status seek(std::string_view text, bool nearest) {
    found = false;
    const TagState* ts = tag();
    if (!ts) return Status(Code::invalid_argument, "a seek needs an order");
    // An empty text goes to the first visible row of the order, within the range if there is one,
    // and counts as found when such a row exists.
    if (text.empty()) {
      Status s = tag_edge(true);
      found = pos == Pos::row;
      return s;
    }
    std::string key;
    Status s = seek_key(text, &key);
    if (!s.ok()) return s;
    // No key can begin with a text longer than itself, so an exact seek ends at eof without
    // reading the index. A nearest seek can still use the leading part.
    if (key.size() > size_t(ts->info.key_length)) {
      if (!nearest) {
        at_eof();
        return Status::Ok();
      }
      key.resize(size_t(ts->info.key_length));
    }
    if (range_tag >= 0 && !nearest) {
      // Only rows of the range can be found: a text the range's prefix
      // begins with is sought as the prefix, one that leaves it finds none.
      if (text_equal(range_prefix, key)) key = range_prefix;
      else if (!text_equal(key, range_prefix)) {
        at_eof();
        return Status::Ok();
      }
    }
    return t->index_read([&] { return seek_read(text, key, nearest); });
  }

  Status seek_read(std::string_view text, const std::string& key, bool nearest) {
    Status s = ensure_walker();
    if (!s.ok()) return s;
    s = nearest ? walker->seek_nearest(key) : walker->seek(key);
    if (!s.ok()) return s;
    if (!nearest) {
      // Only entries that begin with the text count: the rows behind the
      // others are never read.
      while (walker->valid() && text_equal(walker->key(), key)) {
        uint32_t r = walker->recno();
        s = t->read_row_in_move(r, rec.data());
        if (!s.ok() && s.code() != Code::not_found) return s;
        if (s.ok() && visible(r, rec.data())) {
          on_row(r);
          pos_key = walker->key();
          pos_known = true;
          walker_on_row = true;
          walker_gen = t->generation();
          found = true;
          return Status::Ok();
        }
        s = walker->next();
        if (!s.ok()) return s;
      }
      // Not finding a row is no error: the status is Ok, found stays false and the cursor stands
      // at eof.
      at_eof();
      return Status::Ok();
    }
    s = land(true);
    if (!s.ok()) return s;
    // land() may have passed the text and stopped at a later key, so found is decided by the key
    // it stopped on.
    if (pos == Pos::row) found = text_equal(pos_key, key);
    return Status::Ok();
  }

  // ---- writes
  Status prepare(const FieldValue& v, std::vector<Patch>* out) const {
    // Only turns a value into patches and writes nothing, so a refused value cannot leave a row
    // half changed.
    const dbf::Layout& l = t->layout();
    int i = t->field_index(v.field);
    if (i < 0) return Status(Code::not_found, "no field " + v.field);
    const Field& f = l.fields[size_t(i)];
    auto bytes_patch = [&](std::string b) {
      Patch p;
      p.kind = Patch::Kind::bytes;
      p.offset = uint32_t(f.offset);
      p.bytes = std::move(b);
      out->push_back(std::move(p));
    };
    auto bit_patch = [&](int bit, bool set) {
      // A field without such a bit, or a table without the flags field, needs no patch.
      if (bit < 0 || l.nullflags_field < 0) return;
      const Field& nf = l.fields[size_t(l.nullflags_field)];
      Patch p;
      p.kind = Patch::Kind::bit;
      // Bits are counted through the flags field from its first byte: bit 10 is in the second byte
      // with the mask 0x04.
      p.offset = uint32_t(nf.offset + bit / 8);
      p.mask = uint8_t(1u << (bit % 8));
      p.set = set;
      out->push_back(std::move(p));
    };
    auto bad = [&](const std::string& why) {
      return Status(Code::invalid_argument, "field " + f.name + ": " + why);
    };
    const bool binary = f.flags & 0x04;
    char type = f.type;

    if (v.kind == FieldValue::Kind::raw) {
      if (dbf::is_memo_type(type)) return bad("a memo is copied by its value, not its pointer");
      // Raw bytes go into the row unconverted, so neither padding nor cutting is done for the
      // caller.
      if (v.bytes.size() != size_t(f.width)) return bad("raw bytes must fill the width");
      bytes_patch(v.bytes);
      return Status::Ok();
    }
    if (v.kind == FieldValue::Kind::memo || (v.kind == FieldValue::Kind::text && dbf::is_memo_type(type))) {
      if (!dbf::is_memo_type(type)) return bad("not a memo field");
      Patch p;
      p.kind = Patch::Kind::memo;
      // Carries the field index and the whole value instead of row bytes, because the row holds
      // only a pointer to the memo.
      p.field = i;
      p.bytes = v.bytes;
      out->push_back(std::move(p));
      bit_patch(l.null_bit[size_t(i)], false);
      return Status::Ok();
    }
    double number = v.number;
    bool is_number = v.kind == FieldValue::Kind::number;
    // Text given for a numeric field is parsed here and then takes the same path as a number, with
    // the same rounding and range checks.
    if (!is_number && dbf::is_numeric_type(type)) {
      if (!dbf::read_number(v.bytes, &number)) return bad("'" + v.bytes + "' is not a number");
      is_number = true;
    }
    if (is_number) {
      switch (type) {
        case 'N':
        case 'F': {
          auto s = dbf::format_number(number, f.width, f.decimals);
          if (!s.ok()) return bad(s.status().message());
          bytes_patch(*s);
          break;
        }
        case 'I': {
          // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
          double r = number < 0 ? -std::floor(-number + 0.5) : std::floor(number + 0.5);
          // Tested before the cast, since converting a double beyond the range of int32_t is
          // undefined.
          if (r < -2147483648.0 || r > 2147483647.0) return bad("value does not fit an integer field");
          std::string b(4, '\0');
          put_le32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(int32_t(r)));
          bytes_patch(b);
          break;
        }
        case 'Y': {
          // Currency is stored as a whole number of ten-thousandths: 1.5 becomes 15000.
          double r = number * 10000.0;
          r = r < 0 ? -std::floor(-r + 0.5) : std::floor(r + 0.5);
          // The limit is a little below the largest int64_t, about 9.22e18, so the cast that
          // follows cannot overflow.
          if (std::fabs(r) > 9.2e18) return bad("value does not fit a currency field");
          std::string b(8, '\0');
          put_le64(reinterpret_cast<uint8_t*>(b.data()), uint64_t(int64_t(r)));
          bytes_patch(b);
          break;
        }
        case 'B': {
          uint64_t bits;
          // Takes the bit pattern of the double as it is; put_le64() then fixes the byte order.
          std::memcpy(&bits, &number, 8);
          std::string b(8, '\0');
          put_le64(reinterpret_cast<uint8_t*>(b.data()), bits);
          bytes_patch(b);
          break;
        }
        default:
          return bad("not a number field");
      }
      // Storing a value makes the field not null, so its null bit is cleared along with the write.
      bit_patch(l.null_bit[size_t(i)], false);
      return Status::Ok();
    }
    const std::string& text = v.bytes;
    switch (type) {
      case 'C': {
        std::string b = fit_text(text, size_t(f.width), binary);
        // Pads with spaces up to the width, which also fills the byte left over when fit_text()
        // stopped before a double-byte character.
        b.resize(size_t(f.width), ' ');
        bytes_patch(b);
        break;
      }
      case 'V':
      case 'Q': {
        std::string b = fit_text(text, size_t(f.width), binary || type == 'Q');
        // A value that fills the field has no room for a length. A shorter one keeps its length in
        // the last byte and sets the varlen bit: "abc" in a V field of width 10 is stored as 3
        // letters, 6 spaces and a byte of 3.
        bool full = b.size() == size_t(f.width);
        if (!full) {
          if (b.size() > size_t(f.width) - 1) b.resize(size_t(f.width) - 1);
          size_t len = b.size();
          b.resize(size_t(f.width), type == 'V' ? ' ' : '\0');
          b[size_t(f.width) - 1] = char(len);
        }
        bytes_patch(b);
        // The bit has to be written both ways, as the row may hold the opposite case from an
        // earlier value.
        bit_patch(l.varlen_bit[size_t(i)], !full);
        break;
      }
      case 'D': {
        std::string_view tv(text);
        // Empty text counts as blank too and is stored as 8 spaces.
        bool blank = tv.find_first_not_of(' ') == std::string_view::npos;
        if (blank) {
          bytes_patch(std::string(8, ' '));
        } else {
          // Stricter than a seek: separators are not dropped, the text must be exactly 8 bytes.
          if (tv.size() != 8 || dbf::julian_day(tv) == 0) return bad("'" + text + "' is not a date (YYYYMMDD)");
          bytes_patch(std::string(tv));
        }
        break;
      }
      case 'L': {
        // Only the first character counts, in either case: "yes" is stored as T and "n" as F.
        // Empty text stores a space.
        char c = text.empty() ? ' ' : upper(text[0]);
        if (c == 'Y') c = 'T';
        if (c == 'N') c = 'F';
        if (c != 'T' && c != 'F' && c != ' ' && c != '?') return bad("'" + text + "' is not T or F");
        bytes_patch(std::string(1, c));
        break;
      }
      case 'T': {
        // Blank text leaves these 8 zero bytes as the stored value.
        std::string b(8, '\0');
        std::string_view tv(text);
        if (tv.find_first_not_of(' ') != std::string_view::npos) {
          if (tv.size() != 14) return bad("'" + text + "' is not a date and time (YYYYMMDDhhmmss)");
          int64_t jd = dbf::julian_day(tv.substr(0, 8));
          int hh = 0, mm = 0, ss = 0;
          // A zero day doubles as the mark for bad input, so the digit arithmetic below runs only
          // on digits.
          for (int k = 8; k < 14; ++k)
            if (tv[size_t(k)] < '0' || tv[size_t(k)] > '9') jd = 0;
          if (jd) {
            hh = (tv[8] - '0') * 10 + (tv[9] - '0');
            mm = (tv[10] - '0') * 10 + (tv[11] - '0');
            ss = (tv[12] - '0') * 10 + (tv[13] - '0');
          }
          if (!jd || hh > 23 || mm > 59 || ss > 59) return bad("'" + text + "' is not a date and time");
          put_le32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(jd));
          // The second half holds milliseconds since midnight: 01:02:03 is 3723 seconds and is
          // stored as 3723000.
          put_le32(reinterpret_cast<uint8_t*>(b.data()) + 4, uint32_t((hh * 3600 + mm * 60 + ss) * 1000));
        }
        bytes_patch(b);
        break;
      }
      default:
        return bad("cannot be set from text");
    }
    bit_patch(l.null_bit[size_t(i)], false);
    return Status::Ok();
  }

  Status prepare_all(const std::vector<FieldValue>& values, std::vector<Patch>* out) const {
    // Room for a value and its null bit. A V or Q field can add a third patch for its varlen bit,
    // and the vector then grows.
    out->reserve(values.size() * 2);
    for (const FieldValue& v : values) {
      Status s = prepare(v, out);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  }

  Status change(const std::vector<Patch>& patches) {
    if (pos != Pos::row) return Status(Code::not_found, "the cursor is not on a row");
    // Hands over rec to be filled with the row. The change may have moved the row to another key,
    // so its position is noted anew and the next step starts from the new place in the tag.
    Status s = t->change_row(recno, patches, &rec);
    rec_generation = t->data_generation();
    note_position();
    return s;
  }
};

Cursor::Cursor(std::shared_ptr<Table> table) : impl_(std::make_unique<Impl>(std::move(table))) {
  // A new cursor stands on the first visible row in stored order. If the move fails, it stays at
  // eof, its initial state.
  if (impl_->start_move().ok()) impl_->scan(1, true);
}
Cursor::~Cursor() = default;
// A moved-from cursor has no Impl left, so it may only be assigned to or destroyed.
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;

Table& Cursor::table() const { return *impl_->holder; }
const std::shared_ptr<Table>& Cursor::table_ptr() const { return impl_->holder; }

Status Cursor::set_order(std::string_view tag) {
  Impl& m = *impl_;
  // Back to stored order. The current row stays, and the next step goes on from its record number.
  if (tag.empty()) {
    m.order = -1;
    m.walker.reset();
    m.walker_tag = -1;
    return Status::Ok();
  }
  int i = m.t->tag_index(tag);
  if (i < 0) return Status(Code::not_found, "no tag " + std::string(tag));
  m.order = i;
  // The row stays current under the new order. Noting its key lets the next step start from its
  // place in that tag; the walker itself is made at that step.
  m.note_position();
  return Status::Ok();
}

std::string Cursor::order() const {
  const TagState* ts = impl_->tag();
  return ts ? ts->info.name : std::string();
}

void Cursor::set_filter(Predicate p) {
  // Replaces the whole filter, including equalities and filter_out_all(). The current row is not
  // tested again; the new filter counts from the next move. An empty predicate just clears.
  impl_->filters.clear();
  impl_->terms.clear();
  impl_->filtered_out = false;
  if (p) impl_->filters.push_back(std::move(p));
}
void Cursor::add_filter(Predicate p) {
  if (p) impl_->filters.push_back(std::move(p));
}
void Cursor::set_filter(std::vector<FieldEquals> equal, Predicate rest) {
  // Must come first, because it clears the terms that the loop then adds.
  set_filter(std::move(rest));
  for (FieldEquals& e : equal) add_filter(std::move(e));
}
void Cursor::add_filter(FieldEquals equal) {
  Impl::Term term;
  term.field = impl_->t->field_index(equal.field);
  term.value = std::move(equal.value);
  // Terms are used to index the field list without a test, so an unknown field must not become
  // one.
  if (term.field < 0) {
    // No such field: no row has it.
    impl_->filters.push_back([](const RecordRef&) { return false; });
    return;
  }
  impl_->terms.push_back(std::move(term));
}
void Cursor::clear_filter() {
  impl_->filters.clear();
  impl_->terms.clear();
  impl_->filtered_out = false;
}
void Cursor::filter_out_all() {
  // Clears first, as clear_filter() also resets the flag set next.
  clear_filter();
  impl_->filtered_out = true;
}

Status Cursor::first() {
  Impl& m = *impl_;
  // The common opening of the moves: plan and begin, then end at once if no row can pass, then
  // take the tag or stored order.
  if (Status b = m.start_move(); !b.ok()) return b;
  if (m.nothing_to_see(true)) return Status::Ok();
  if (m.tag()) return m.tag_edge(true);
  return m.scan(1, true);
}

Status Cursor::last() {
  Impl& m = *impl_;
  if (Status b = m.start_move(); !b.ok()) return b;
  if (m.nothing_to_see(false)) return Status::Ok();
  if (m.tag()) return m.tag_edge(false);
  // An empty table gives 0 here, the scan loop does not run, and the cursor ends at bof.
  auto n = m.t->rows();
  if (!n.ok()) return n.status();
  return m.scan(*n, false);
}

Status Cursor::next() {
  Impl& m = *impl_;
  if (m.pos == Impl::Pos::eof) return Status::Ok();
  // From before the first row the next row is the first one, while at eof the cursor stays where
  // it is.
  if (m.pos == Impl::Pos::bof) return first();
  if (Status b = m.start_move(); !b.ok()) return b;
  if (m.nothing_to_see(true)) return Status::Ok();
  if (m.tag()) return m.tag_step(true);
  return m.scan(m.recno + 1, true);
}

Status Cursor::prev() {
  Impl& m = *impl_;
  if (m.pos == Impl::Pos::bof) return Status::Ok();
  if (m.pos == Impl::Pos::eof) return last();
  if (Status b = m.start_move(); !b.ok()) return b;
  if (m.nothing_to_see(false)) return Status::Ok();
  if (m.tag()) return m.tag_step(false);
  // There is no row before the first, and a record number of 0 is kept for the end states.
  if (m.recno <= 1) {
    m.at_bof();
    return Status::Ok();
  }
  return m.scan(m.recno - 1, false);
}

Status Cursor::skip(long n) {
  // Each step is a full move that plans its range again. Reaching an end stops the loop with Ok,
  // so eof() or bof() tells that fewer rows were passed than asked.
  for (; n > 0; --n) {
    Status s = next();
    if (!s.ok() || eof()) return s;
  }
  for (; n < 0; ++n) {
    Status s = prev();
    if (!s.ok() || bof()) return s;
  }
  return Status::Ok();
}

Status Cursor::go(uint32_t recno) {
  Impl& m = *impl_;
  // Read into a separate buffer so that a failed read leaves the current row and its bytes
  // untouched. Neither the filter nor the deletion mark is tested, so go() can stand on a row the
  // moves would skip.
  std::vector<uint8_t> buf(m.rec.size());
  Status s = m.t->read_row(recno, buf.data());
  if (!s.ok()) return s;
  m.rec = std::move(buf);
  m.rec_generation = m.t->data_generation();
  m.pos = Impl::Pos::row;
  m.recno = recno;
  m.note_position();
  return Status::Ok();
}

Status Cursor::seek(std::string_view key) {
  if (Status b = impl_->start_move(); !b.ok()) return b;
  if (impl_->nothing_to_see(true)) return Status::Ok();
  return impl_->seek(key, false);
}
Status Cursor::seek_nearest(std::string_view key) {
  // The nearest key may lie outside the range: the whole tag is walked.
  if (Status b = impl_->start_move(); !b.ok()) return b;
  if (impl_->nothing_to_see(true)) return Status::Ok();
  // Has to follow start_move(), which sets the range. The equalities still hold for the row found,
  // because visible() tests them.
  impl_->range_tag = -1;
  return impl_->seek(key, true);
}
bool Cursor::found() const { return impl_->found; }

bool Cursor::eof() const { return impl_->pos == Impl::Pos::eof; }
bool Cursor::bof() const { return impl_->pos == Impl::Pos::bof; }
uint32_t Cursor::recno() const { return impl_->pos == Impl::Pos::row ? impl_->recno : 0; }
bool Cursor::deleted() const {
  const uint8_t* r = impl_->current();
  return r && r[0] == '*';
}

std::string Cursor::text(std::string_view field) const {
  const Impl& m = *impl_;
  int i = m.t->field_index(field);
  if (i < 0) return {};
  const Field& f = m.t->fields()[size_t(i)];
  const uint8_t* r = m.current();
  if (!r) {
    // Past the last row every field reads blank, as in xBase programs.
    return f.type == 'C' ? std::string(size_t(f.width), ' ') : std::string();
  }
  // A memo field's row bytes are only a pointer, so its text is read through memo().
  if (dbf::is_memo_type(f.type)) return memo(field);
  return dbf::field_text(m.t->layout(), i, r);
}

double Cursor::number(std::string_view field) const {
  const Impl& m = *impl_;
  int i = m.t->field_index(field);
  const uint8_t* r = m.current();
  if (i < 0 || !r) return 0;
  return dbf::field_number(m.t->fields()[size_t(i)], r);
}

Result<std::string> Cursor::read_memo(std::string_view field) const {
  const Impl& m = *impl_;
  int i = m.t->field_index(field);
  if (i < 0) return Status(Code::not_found, "no field " + std::string(field));
  if (!dbf::is_memo_type(m.t->fields()[size_t(i)].type))
    return Status(Code::invalid_argument, "field " + std::string(field) + " is not a memo");
  const uint8_t* r = m.current();
  // Off a row the result is an empty value with Ok, not an error.
  if (!r) return std::string();
  return m.t->memo_value(r, i);
}

std::string Cursor::memo(std::string_view field) const {
  auto v = read_memo(field);
  // Turns every failure into an empty string; callers who must tell an empty memo from a failed
  // read use read_memo().
  return v.ok() ? *v : std::string();
}

bool Cursor::is_null(std::string_view field) const {
  const Impl& m = *impl_;
  const uint8_t* r = m.current();
  if (!r) return false;
  return dbf::field_is_null(m.t->layout(), m.t->field_index(field), r);
}

std::string Cursor::key() const {
  const Impl& m = *impl_;
  const TagState* ts = m.tag();
  const uint8_t* r = m.current();
  if (!ts || !r) return {};
  // Without a computable key, the key of the index entry last landed on is given.
  if (!ts->usable) return m.pos_key;
  return m.t->key_of(*ts, r);
}

RecordRef Cursor::record() const {
  const Impl& m = *impl_;
  const uint8_t* r = m.current();
  // The record points into the cursor's own buffer, so it is good only until the next move or
  // refresh. Off a row its bytes are null, which RecordRef answers with empty values.
  return RecordRef{m.t, r ? m.recno : 0, r};
}

Status Cursor::set_text(std::string_view field, std::string_view bytes) {
  return replace({FieldValue::of_text(std::string(field), std::string(bytes))});
}
Status Cursor::set_number(std::string_view field, double value) {
  return replace({FieldValue::of_number(std::string(field), value)});
}
Status Cursor::set_memo(std::string_view field, std::string_view bytes) {
  return replace({FieldValue::of_memo(std::string(field), std::string(bytes))});
}
Status Cursor::set_raw(std::string_view field, std::string_view bytes) {
  return replace({FieldValue::of_raw(std::string(field), std::string(bytes))});
}

Status Cursor::replace(const std::vector<FieldValue>& values) {
  Impl& m = *impl_;
  Status s = m.t->writable();
  if (!s.ok()) return s;
  std::vector<Patch> patches;
  // All values are converted before the row is touched, so one bad value means nothing is written.
  // The patches then go to the table in a single change.
  s = m.prepare_all(values, &patches);
  if (!s.ok()) return s;
  return m.change(patches);
}

Status Cursor::append_blank() { return append({}); }

Status Cursor::append(const std::vector<FieldValue>& values) {
  Impl& m = *impl_;
  Status s = m.t->writable();
  if (!s.ok()) return s;
  std::vector<Patch> patches;
  s = m.prepare_all(values, &patches);
  if (!s.ok()) return s;
  uint32_t n = 0;
  s = m.t->append_row(patches, &n, &m.rec);
  // A row number of 0 means that no row was added, and the cursor keeps its place. If a row was
  // added but a later step failed, the cursor moves to that row and the error is still returned.
  if (n == 0) return s;
  m.pos = Impl::Pos::row;
  m.recno = n;
  m.rec_generation = m.t->data_generation();
  m.note_position();
  return s;
}

Status Cursor::mark_deleted() {
  Patch p;
  // Offset 0 is the deletion mark that visible() and deleted() test. The cursor stays on the row
  // even when deleted rows are hidden; the next move leaves it.
  p.offset = 0;
  p.bytes = "*";
  return impl_->t->writable().ok() ? impl_->change({p}) : impl_->t->writable();
}

Status Cursor::recall() {
  Patch p;
  p.offset = 0;
  // A space in the mark's place makes the row a live one again; the field bytes are not touched.
  p.bytes = " ";
  return impl_->t->writable().ok() ? impl_->change({p}) : impl_->t->writable();
}

}  // namespace xbase
