/*
 * Browses and edits one table opened exclusively, with rows marked deleted kept visible. open puts
 * a cursor on the table and makes an empty scratch table of the same fields, which duplicate
 * copies through. Contains-conditions live in conditions_ and are installed on the cursor from
 * there, so a second cursor can be given the same view. Public calls that need a table do nothing,
 * or answer with an error or an empty result, while none is open.
 */
#include "datastore/browser/browser.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/cp949.h"
#include "xbase/expr.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

bool memo_type(char t) { return t == 'M' || t == 'G' || t == 'P' || t == 'W'; }
bool number_type(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'Y' || t == 'B'; }
bool text_type(char t) { return t == 'C' || t == 'V'; }
bool system_field(const xbase::Field& f) { return (f.flags & 0x01) != 0 || f.type == '0'; }

std::vector<xbase::Field> user_fields(const xbase::Table& t) {
  std::vector<xbase::Field> out;
  for (const xbase::Field& f : t.fields())
    if (!system_field(f)) out.push_back(f);
  return out;
}

// The value of field `f` of the cursor's current row as it goes into a row
// of a table with field `to`. nullopt: the target field stays blank.
std::optional<xbase::FieldValue> value_for(const xbase::Cursor& from, const xbase::Field& f, const xbase::Field& to) {
  if (memo_type(to.type)) {
    // A general field (an embedded object) is taken only when it holds one.
    if (f.type == 'G' && from.is_null(f.name)) return std::nullopt;
    return xbase::FieldValue::of_memo(to.name, memo_type(f.type) ? from.memo(f.name) : from.text(f.name));
  }
  if (memo_type(f.type)) {
    // Memo content fits only into a text field, cut to its width; a number or date target stays
    // blank.
    if (!text_type(to.type)) return std::nullopt;
    return xbase::FieldValue::of_text(to.name, cp949::cut(from.memo(f.name), to.width));
  }
  // Identical layouts copy the stored bytes, so nothing is reformatted. It is also the only way a
  // type such as a date reaches a non-memo field of its own type, since the conversions below
  // serve numbers and C alone.
  if (f.type == to.type && f.width == to.width && f.decimals == to.decimals) {
    const xbase::RecordRef r = from.record();
    return xbase::FieldValue::of_raw(to.name, std::string(r.raw(f.name)));
  }
  if (number_type(to.type)) return xbase::FieldValue::of_number(to.name, from.number(f.name));
  if (to.type == 'C') {
    std::string t = from.text(f.name);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return xbase::FieldValue::of_text(to.name, cp949::cut(t, to.width));
  }
  return std::nullopt;
}

// Where `needle` occurs in `hay` starting on a character boundary, so that
// the second byte of one syllable and the first of the next never count as
// a syllable of their own.
bool contains_text(std::string_view hay, std::string_view needle) {
  // Unlike the customer search, an empty needle keeps each row, so a lone "@" given to search adds
  // a condition that hides nothing.
  if (needle.empty()) return true;
  for (size_t i = 0; i + needle.size() <= hay.size();) {
    if (hay.compare(i, needle.size(), needle) == 0) return true;
    i += cp949::lead_byte(static_cast<unsigned char>(hay[i])) && i + 1 < hay.size() ? 2 : 1;
  }
  return false;
}

// Paths are UTF-8 text in and out (C++20 spells them char8_t).
fs::path to_path(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }
std::string from_path(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Compares the files rather than the spelling of their paths. A file that does not exist gives
  // an error and counts as different.
  const bool same = fs::equivalent(to_path(a), to_path(b), ec);
  return !ec && same;
}

std::string with_extension(const std::string& path) {
  fs::path p = to_path(path);
  if (p.extension().empty()) p += ".dbf";
  return from_path(p);
}

}  // namespace

std::string table_name_of(const std::string& path) { return from_path(to_path(path).stem()); }

// The visibility switch is not tied to a cursor, so it is set for this object's whole life and the
// destructor turns it off.
Browser::Browser(std::string temp_dir) : temp_dir_(std::move(temp_dir)) { xbase::set_deleted_visible(true); }

Browser::~Browser() {
  close();
  xbase::set_deleted_visible(false);
}

std::string Browser::scratch_path() const { return from_path(to_path(temp_dir_) / "ltemp.dbf"); }

void Browser::close() {
  for (std::optional<xbase::Cursor>* c : {&scratch_, &cursor_}) {
    if (!*c) continue;
    // The shared pointer keeps the table alive past the reset of its cursor, so that it can be
    // closed explicitly.
    std::shared_ptr<xbase::Table> t = (*c)->table_ptr();
    c->reset();
    t->close();
  }
  name_.clear();
  path_.clear();
  conditions_.clear();
  condition_texts_.clear();
}

xbase::Status Browser::open(const std::string& dbf_path) {
  close();
  const std::string path = with_extension(dbf_path);
  if (cp949::equal_ignoring_case(table_name_of(path), "ltemp"))
    return xbase::Status(xbase::Code::invalid_argument, "the scratch table is not browsed");
  auto table = xbase::open_table(path, {xbase::Share::exclusive, false});
  if (!table.ok()) return table.status();
  cursor_.emplace(table.value());
  name_ = table_name_of(path);
  path_ = table.value()->path();
  anchor_ = 1;

  // The scratch table: the same fields, no tags, made anew each time.
  std::error_code ec;
  // Scratch failures are not reported here: scratch_ stays empty, browsing works as usual and
  // duplicate alone refuses.
  fs::create_directories(to_path(temp_dir_), ec);
  std::vector<xbase::FieldSpec> specs;
  for (const xbase::Field& f : user_fields(*table.value())) specs.push_back({f.name, f.type, f.width, f.decimals});
  if (xbase::create_table(scratch_path(), specs).ok()) {
    auto scratch = xbase::open_table(scratch_path(), {xbase::Share::exclusive, false});
    if (scratch.ok()) scratch_.emplace(scratch.value());
  }

  const std::vector<xbase::TagInfo> t = tags();
  if (!t.empty()) return set_order(t.front().name);
  return cursor_->first();
}

std::vector<xbase::Field> Browser::fields() const { return cursor_ ? user_fields(cursor_->table()) : std::vector<xbase::Field>{}; }

std::vector<xbase::TagInfo> Browser::tags() const { return cursor_ ? cursor_->table().tags() : std::vector<xbase::TagInfo>{}; }

std::vector<std::string> Browser::order_names() const {
  std::vector<std::string> out{""};
  for (const xbase::TagInfo& t : tags()) out.push_back(t.name);
  return out;
}

xbase::Status Browser::set_order(const std::string& tag) {
  if (!cursor_) return xbase::Status(xbase::Code::invalid_argument, "no table is browsed");
  xbase::Status s = cursor_->set_order(tag);
  if (!s.ok()) return s;
  return cursor_->first();
}

std::string Browser::order() const { return cursor_ ? cursor_->order() : std::string(); }

std::string Browser::key_expression() const {
  const std::string o = order();
  if (o.empty()) return {};
  for (const xbase::TagInfo& t : tags())
    if (xbase::same_name(t.name, o)) return t.key;
  return {};
}

// Runs one of two searches. "@kim" adds a contains-condition on the field and returns "kim"; plain
// text seeks by the current order, ignores the field and comes back unchanged. Blank text does
// nothing.
QString Browser::search(const QString& text, int field) {
  const QString trimmed = text.trimmed();
  if (!cursor_ || trimmed.isEmpty()) return text;
  if (trimmed.startsWith(u'@')) {
    const QString rest = trimmed.mid(1);
    add_contains(field, rest);
    return rest;
  }
  if (order().empty()) return text;
  // A plain search drops all conditions, so that the seek covers rows they were hiding.
  clear_filter();
  const uint32_t was = cursor_->recno();
  xbase::Status s = cursor_->seek_nearest(cp949::to_std(trimmed));
  // A text the order's key cannot take (a word on a numeric tag) moves nothing.
  if (!s.ok() && was != 0) cursor_->go(was);
  return text;
}

bool Browser::add_contains(int field, const QString& text) {
  const std::vector<xbase::Field> f = fields();
  // field counts the user fields, not the table's own numbering, and only text types can be
  // searched.
  if (!cursor_ || field < 0 || field >= int(f.size()) || !text_type(f[size_t(field)].type)) return false;
  const std::string name = f[size_t(field)].name;
  const std::string needle = cp949::to_std(text);
  conditions_.push_back([name, needle](const xbase::RecordRef& r) { return contains_text(r.raw(name), needle); });
  condition_texts_.push_back(QString::fromStdString(name) + QStringLiteral(" $ ") + text);
  apply_filter();
  cursor_->first();
  return true;
}

void Browser::apply_filter() {
  // Cleared first, or the earlier conditions would be installed twice.
  cursor_->clear_filter();
  for (const xbase::Predicate& p : conditions_) cursor_->add_filter(p);
}

void Browser::clear_filter() {
  conditions_.clear();
  condition_texts_.clear();
  if (cursor_) cursor_->clear_filter();
}

// Steps past the row just handled; at the end it returns to the last row, so that a row stays
// current and mark or recall can be repeated.
xbase::Status Browser::move_on() {
  xbase::Status s = cursor_->next();
  if (s.ok() && cursor_->eof()) s = cursor_->last();
  return s;
}

xbase::Status Browser::mark() {
  if (!cursor_ || cursor_->recno() == 0) return xbase::Status(xbase::Code::not_found, "no current row");
  xbase::Status s = cursor_->mark_deleted();
  // The cursor moves only after success, so a refused mark leaves the same row current.
  return s.ok() ? move_on() : s;
}

xbase::Status Browser::recall() {
  if (!cursor_ || cursor_->recno() == 0) return xbase::Status(xbase::Code::not_found, "no current row");
  xbase::Status s = cursor_->recall();
  return s.ok() ? move_on() : s;
}

// Copies the row in two steps, browsed table to scratch and scratch back, so the values are held
// in a row of their own before the browsed table grows. Each call adds a scratch row; the next
// open starts the scratch table afresh.
xbase::Status Browser::duplicate() {
  if (!cursor_ || cursor_->recno() == 0) return xbase::Status(xbase::Code::not_found, "no current row");
  if (!scratch_) return xbase::Status(xbase::Code::not_found, "the scratch table could not be made");
  const std::vector<xbase::Field> f = fields();
  std::vector<xbase::FieldValue> values;
  for (const xbase::Field& field : f)
    if (auto v = value_for(*cursor_, field, field)) values.push_back(std::move(*v));
  xbase::Status s = scratch_->append(values);
  if (!s.ok()) return s;
  values.clear();
  // The values are read from the row just appended, so append has to leave the scratch cursor on
  // it.
  for (const xbase::Field& field : user_fields(scratch_->table())) {
    const int to = cursor_->table().field_index(field.name);
    if (to < 0) continue;
    if (auto v = value_for(*scratch_, field, cursor_->table().fields()[size_t(to)])) values.push_back(std::move(*v));
  }
  return cursor_->append(values);
}

xbase::Status Browser::append_blank() {
  if (!cursor_) return xbase::Status(xbase::Code::invalid_argument, "no table is browsed");
  return cursor_->append_blank();
}

xbase::Status Browser::pack() {
  if (!cursor_) return xbase::Status(xbase::Code::invalid_argument, "no table is browsed");
  xbase::Status s = cursor_->table().pack();
  // Packing renumbers the records, so the old anchor means nothing. The move to the first row is
  // made even after a failed pack, but the pack's error is the one returned.
  anchor_ = 1;
  xbase::Status f = cursor_->first();
  return s.ok() ? f : s;
}

xbase::Status Browser::reindex() {
  if (!cursor_) return xbase::Status(xbase::Code::invalid_argument, "no table is browsed");
  const uint32_t was = cursor_->recno();
  xbase::Status s = cursor_->table().reindex();
  if (was != 0) cursor_->go(was);
  return s;
}

// Sets the anchor on a plain release; with shift, flips the deleted mark of the rows between
// anchor and current row, both ends excluded, and returns how many. In record order, anchor 3 and
// current 7 flip 4, 5 and 6: marked ones are recalled, the others marked. The anchor stays, so a
// second shift release flips them back.
int Browser::release(bool shift_only) {
  if (!cursor_ || cursor_->recno() == 0) return 0;
  const uint32_t current = cursor_->recno();
  if (!shift_only) {
    anchor_ = current;
    return 0;
  }
  if (current == anchor_) return 0;
  // The rows strictly between the two, in the present order and filter,
  // whichever of the two comes first.
  xbase::Cursor walk(cursor_->table_ptr());
  if (!walk.set_order(cursor_->order()).ok()) return 0;
  for (const xbase::Predicate& p : conditions_) walk.add_filter(p);
  std::vector<uint32_t> between;
  bool inside = false, closed = false;
  for (xbase::Status s = walk.first(); s.ok() && !walk.eof(); s = walk.next()) {
    const uint32_t r = walk.recno();
    if (r == anchor_ || r == current) {
      if (inside) {
        closed = true;
        break;
      }
      inside = true;
      continue;
    }
    if (inside) between.push_back(r);
  }
  if (!closed) return 0;  // the anchor is not among the rows shown
  int toggled = 0;
  // Marks change only after the walk has ended, so it does not step through rows while they are
  // being altered.
  for (uint32_t r : between) {
    if (!walk.go(r).ok()) continue;
    if ((walk.deleted() ? walk.recall() : walk.mark_deleted()).ok()) ++toggled;
  }
  cursor_->go(current);
  return toggled;
}

// Appends the source rows whose key the browsed table lacks under its current order. Rows are
// written one by one: after a stop or an error those already appended stay, and appended tells
// their number.
Browser::Merge Browser::merge_from(const std::string& source_path, const std::function<bool()>& stop) {
  Merge m;
  if (!cursor_) {
    m.status = xbase::Status(xbase::Code::invalid_argument, "no table is browsed");
    return m;
  }
  const std::string path = with_extension(source_path);
  if (same_file(path, path_)) {
    m.status = xbase::Status(xbase::Code::invalid_argument, "the browsed table itself");
    return m;
  }
  const std::string key_text = key_expression();
  if (key_text.empty()) {
    // Without an order every source row would be appended again and again.
    m.status = xbase::Status(xbase::Code::invalid_argument, "no order to compare the rows by");
    return m;
  }
  auto source = xbase::open_table(path);
  if (!source.ok()) {
    m.status = source.status();
    return m;
  }
  std::shared_ptr<xbase::Table> table = source.value();
  {
    const std::vector<xbase::Field> to = fields();
    const std::vector<xbase::Field> from = user_fields(*table);
    std::vector<std::pair<xbase::Field, xbase::Field>> pairs;  // source field, browsed field
    // Equal counts plus a source partner for each browsed field mean that neither side has a field
    // the other lacks; their sequence may differ.
    if (from.size() != to.size()) {
      m.status = xbase::Status(xbase::Code::invalid_argument, "the tables have different numbers of fields");
    } else {
      for (const xbase::Field& f : to) {
        const auto it = std::find_if(from.begin(), from.end(), [&](const xbase::Field& g) { return xbase::same_name(g.name, f.name); });
        if (it == from.end()) {
          m.status = xbase::Status(xbase::Code::not_found, "the source has no field " + f.name);
          break;
        }
        pairs.emplace_back(*it, f);
      }
    }
    // The browsed order's key expression is compiled against the source's fields, so that it can
    // be evaluated on source records.
    auto key = m.status.ok() ? xbase::Expression::compile(key_text, table->fields())
                             : xbase::Result<xbase::Expression>(m.status);
    if (m.status.ok() && !key.ok()) m.status = key.status();
    if (m.status.ok()) {
      xbase::Cursor look(cursor_->table_ptr());
      m.status = look.set_order(cursor_->order());
      xbase::Cursor src(table);
      // A failure of first or next arrives in s and is caught at the top of the following pass.
      for (xbase::Status s = m.status.ok() ? src.first() : m.status; m.status.ok(); s = src.next()) {
        if (!s.ok()) {
          m.status = s;
          break;
        }
        if (src.eof()) break;
        if (stop && stop()) {
          m.stopped = true;
          break;
        }
        // Needed because this class makes marked rows visible, so the source cursor delivers them
        // as well.
        if (src.deleted()) continue;
        const xbase::RecordRef r = src.record();
        const std::string k = key->type() == 'C' ? key->key(r.bytes) : key->value_text(r.bytes);
        s = look.seek(k);
        if (!s.ok()) {
          m.status = s;
          break;
        }
        if (look.found()) continue;
        std::vector<xbase::FieldValue> values;
        for (const auto& [f, g] : pairs)
          if (auto v = value_for(src, f, g)) values.push_back(std::move(*v));
        s = cursor_->append(values);
        if (!s.ok()) {
          m.status = s;
          break;
        }
        ++m.appended;
      }
    }
  }
  // The source's cursor ended with the block above, and each early way out of the loop is a break,
  // so the table is closed after errors too.
  table->close();
  if (cursor_->recno() == 0) cursor_->first();
  return m;
}

}  // namespace velmo
