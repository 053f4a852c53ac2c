/*
 * Describes a catalogue table as SQL columns and turns its stored rows into COPY text. mirror_of()
 * derives the columns from the field specs; a RowReader then finds them in the opened file, and
 * load() takes in one record with its memos. hash(), deleted() and append_copy_line() work on that
 * loaded row, so a successful load() has to come first. Column order ties the parts together: the
 * reader's per-column indexes and the values of a COPY line both follow mirror.columns.
 */
#include "mirror.h"

#include <QString>
#include <cstdio>
#include <set>

#include "common/cp949.h"
#include "xbase/dbf.h"

namespace velmo::headoffice {

namespace {

// The fields that hold dates and date-times as text.
const std::set<std::string> kDateFields = {"ymd", "date", "date1", "date2", "date3", "time4"};
const std::set<std::string> kTimestampFields = {"time1", "time2"};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The caller must have checked that t reaches from + n; the length is not tested here.
bool digits(std::string_view t, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}
int number_at(std::string_view t, size_t from, size_t n) {
  int v = 0;
  for (size_t i = from; i < from + n; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

}  // namespace

std::string Column::sql_type() const {
  switch (kind) {
    case Kind::text:
    case Kind::memo: return "text";
    case Kind::integer: return "integer";
    case Kind::bigint: return "bigint";
    case Kind::numeric: return "numeric(" + std::to_string(width) + "," + std::to_string(decimals) + ")";
    case Kind::date: return "date";
    case Kind::timestamp: return "timestamp";
  }
  return "text";
}

Mirror mirror_of(const catalogue::TableDef& def) {
  Mirror m;
  m.table = lower(def.name);
  for (const xbase::FieldSpec& f : def.fields) {
    Column c;
    c.name = lower(f.name);
    c.field = c.name;
    c.width = f.width;
    c.decimals = f.decimals;
    // Setting bit 0x20 folds an ASCII letter to lower case, so 'C' and 'c' take the same branch. A
    // type other than m or n keeps the default kind, text.
    const char type = char(f.type | 0x20);
    if (type == 'm') {
      c.kind = Column::Kind::memo;
      m.has_memo = true;
    } else if (type == 'n') {
      // Nine digits reach 999,999,999 at most, inside SQL integer's 2,147,483,647, while ten could
      // pass it; eighteen digits fit bigint in the same way. Wider whole numbers fall back to
      // numeric.
      c.kind = f.decimals > 0 ? Column::Kind::numeric
               : f.width <= 9 ? Column::Kind::integer
               : f.width <= 18 ? Column::Kind::bigint
                               : Column::Kind::numeric;
    }
    // The field's own column goes in first and stays when a date column follows: a ten-wide ymd
    // gives ymd as text, then ymd_date as date, both read from field ymd.
    m.columns.push_back(c);
    if (type == 'c' && f.width == 10 && kDateFields.count(c.name))
      m.columns.push_back({c.name + "_date", Column::Kind::date, c.name, f.width, 0});
    else if (type == 'c' && f.width == 19 && kTimestampFields.count(c.name))
      m.columns.push_back({c.name + "_date", Column::Kind::timestamp, c.name, f.width, 0});
  }
  return m;
}

uint64_t row_hash(std::string_view record, const std::vector<std::string>& memos) {
  // FNV-1a, 64 bits; each memo follows with its length, so that moving bytes
  // between the row and a memo changes the hash.
  uint64_t h = 1469598103934665603ull;
  auto feed = [&h](std::string_view b) {
    for (unsigned char c : b) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  feed(record);
  for (const std::string& m : memos) {
    // The length keeps neighbouring memos apart: "ab" and "c" feed 2:ab1:c, while "a" and "bc"
    // feed 1:a2:bc. Without it both pairs would hash alike.
    const std::string len = std::to_string(m.size()) + ":";
    feed(len);
    feed(m);
  }
  return h;
}

void append_copy_text(std::string& out, std::string_view s) {
  // A raw tab would end the column, a raw line feed the row, and a raw backslash would start an
  // escape.
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

std::string iso_date(std::string_view t) {
  // The length test stands first because the tests after it read up to position 9.
  if (t.size() < 10 || t[4] != '.' || t[7] != '.' || !digits(t, 0, 4) || !digits(t, 5, 2) || !digits(t, 8, 2))
    return {};
  for (size_t i = 10; i < t.size(); ++i)
    if (t[i] != ' ') return {};
  const int y = number_at(t, 0, 4), mo = number_at(t, 5, 2), d = number_at(t, 8, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return {};
  // 2024.02.29 passes, but 1900.02.29 does not: 1900 divides by 100 and not by 400. PostgreSQL
  // refuses an impossible date and with it the whole COPY, so such a text must come back empty.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  return buf;
}

std::string iso_timestamp(std::string_view t) {
  if (t.size() < 19 || t[10] != ' ' || t[13] != ':' || t[16] != ':' || !digits(t, 11, 2) || !digits(t, 14, 2) ||
      !digits(t, 17, 2))
    return {};
  // iso_date() accepts nothing but blanks after the tenth character, so it is given the date part
  // alone.
  const std::string d = iso_date(t.substr(0, 10));
  if (d.empty()) return {};
  if (number_at(t, 11, 2) > 23 || number_at(t, 14, 2) > 59 || number_at(t, 17, 2) > 59) return {};
  for (size_t i = 19; i < t.size(); ++i)
    if (t[i] != ' ') return {};
  return d + " " + std::string(t.substr(11, 8));
}

std::string utf8_of(std::string_view b) {
  // ASCII bytes are the same in CP949 and UTF-8 and need no decoding. NUL takes the slow path too,
  // because a PostgreSQL text cannot hold it.
  bool ascii = true;
  for (unsigned char c : b)
    if (c >= 0x80 || c == 0) ascii = false;
  if (ascii) return std::string(b);
  std::string copy(b);
  for (char& c : copy)
    if (c == 0) c = ' ';
  return velmo::cp949::decode(copy).toUtf8().toStdString();
}

// The mirror is kept by reference and must outlive the reader. field_of_column_ and memo_slot_ get
// one entry per column, memo_fields_ just the memos that the file has.
RowReader::RowReader(const Mirror& mirror, std::shared_ptr<xbase::Table> table)
    : mirror_(mirror), cursor_(table) {
  for (const Column& c : mirror.columns) {
    field_of_column_.push_back(table->field_index(c.field));
    if (c.kind == Column::Kind::memo && field_of_column_.back() >= 0) {
      memo_slot_.push_back(int(memo_fields_.size()));
      memo_fields_.push_back(c.field);
    } else {
      memo_slot_.push_back(-1);
    }
  }
}

bool RowReader::load(uint32_t recno) {
  if (!cursor_.go(recno).ok()) return false;
  const xbase::RecordRef r = cursor_.record();
  if (!r.bytes) return false;
  // The bytes are copied, so that the hash and the fields decoded from record_ describe the same
  // state of the row.
  record_.assign(reinterpret_cast<const char*>(r.bytes), cursor_.table().header().record_length);
  memos_.clear();
  for (const std::string& f : memo_fields_) memos_.push_back(cursor_.memo(f));
  recno_ = recno;
  return true;
}

std::string RowReader::utf8_cached(std::string_view b) const {
  bool ascii = true;
  for (unsigned char c : b)
    if (c >= 0x80 || c == 0) ascii = false;
  if (ascii) return std::string(b);
  const std::string key(b);
  auto it = utf8_.find(key);
  if (it != utf8_.end()) return it->second;
  // Bounds the memory: past 200,000 texts the cache starts again from empty, which costs repeated
  // conversions but changes no result.
  if (utf8_.size() > 200000) utf8_.clear();
  return utf8_.emplace(key, utf8_of(b)).first->second;
}

uint64_t RowReader::hash() const { return row_hash(record_, memos_); }
// The record's first byte is its deleted mark. It is part of record_, so deleting or recalling a
// row changes the hash as well.
bool RowReader::deleted() const { return !record_.empty() && record_[0] == '*'; }

void RowReader::append_copy_line(std::string& out, std::string_view shop) const {
  const auto& fields = cursor_.table().fields();
  const auto* rec = reinterpret_cast<const uint8_t*>(record_.data());
  // The shop goes out as it is, so the caller must have escaped it for COPY. The order from here
  // on has to match the column list of the COPY statement.
  out += shop;
  out += '\t';
  out += std::to_string(recno_);
  out += '\t';
  out += deleted() ? "t" : "f";
  out += '\t';
  // SQL bigint is signed: a hash above the int64 range is written as a negative number and regains
  // its value when cast back to uint64_t.
  out += std::to_string(int64_t(hash()));
  for (size_t i = 0; i < mirror_.columns.size(); ++i) {
    const Column& c = mirror_.columns[i];
    out += '\t';
    const int fi = field_of_column_[i];
    if (fi < 0) {
      // \N is COPY's mark for NULL. It bypasses append_copy_text(), which would double the
      // backslash and make it plain text.
      out += "\\N";
      continue;
    }
    const xbase::Field& f = fields[size_t(fi)];
    switch (c.kind) {
      case Column::Kind::memo: append_copy_text(out, utf8_of(memos_[size_t(memo_slot_[i])])); break;
      case Column::Kind::integer:
      case Column::Kind::bigint:
        out += std::to_string(int64_t(xbase::dbf::field_number(f, rec)));
        break;
      case Column::Kind::numeric: out += xbase::dbf::number_text(xbase::dbf::field_number(f, rec), c.decimals); break;
      case Column::Kind::date:
      case Column::Kind::timestamp: {
        const std::string_view raw(record_.data() + f.offset, size_t(f.width));
        const std::string iso = c.kind == Column::Kind::date ? iso_date(raw) : iso_timestamp(raw);
        out += iso.empty() ? std::string("\\N") : iso;
        break;
      }
      case Column::Kind::text: {
        std::string_view raw(record_.data() + f.offset, size_t(f.width));
        if (f.type != 'C') {  // a file made by another program: the engine's text form
          append_copy_text(out, utf8_of(cursor_.text(c.field)));
          break;
        }
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
        append_copy_text(out, utf8_cached(raw));
        break;
      }
    }
  }
  out += '\n';
}

}  // namespace velmo::headoffice
