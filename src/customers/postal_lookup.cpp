/*
 * Keeps the state behind an address lookup: three name lists, the lower two narrowed by the choice
 * above them, a word search over a second table, and the two codes that belong to the current
 * choice. A selection runs downwards: choose sets an entry, rebuilds the levels below it and ends
 * in evaluate_town, which loads the codes. source_ decides whether confirming and correcting use
 * the selected town or the current row of quick_. open must come first, as it fills the lists from
 * the remembered codes. Selections and search text are remembered as they change, the last postal
 * code in close.
 */
#include "customers/postal_lookup.h"

#include <QStringList>
#include <algorithm>

#include "common/cp949.h"
#include "customers/text_match.h"
#include "frontdesk/rowtext.h"

namespace velmo {

namespace {

// An empty view counts as blank too.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The level of a posddds row by its id; 0 for none.
int level_of(const std::string& id) {
  // Ids shorter than 7 bytes are left out here, so the fixed positions cut from an entry's id
  // later always exist. "   1   " gives 1, " 1   1 " gives 2 and " 1 1  1" gives 3.
  if (id.size() < 7) return 0;
  const std::string_view v(id);
  if (blank(v.substr(0, 2))) return blank(v.substr(2, 2)) ? 0 : 1;
  if (blank(v.substr(2, 2))) return blank(v.substr(4, 2)) ? 0 : 2;
  return blank(v.substr(4, 3)) ? 0 : 3;
}

QString trimmed_field(const xbase::Cursor& c, const char* field) { return alltrim(cp949::decode(c.text(field))); }

}  // namespace

PostalLookup::PostalLookup(xbase::Cursor& posddds, xbase::Cursor& adposddd, settings::ConfigRows& rows)
    : reader_(posddds.table_ptr()), quick_(adposddd), rows_(rows) {}

// Rows 1 to 3 keep their code in item2, row 4 its search text in itemdct. Reading can write: a
// missing row is stored with its default.
QString PostalLookup::remembered(int level) {
  if (auto row = rows_.postal_row(level)) return level == 4 ? row->itemdct : row->item2;
  // A fresh installation: the row is made with its default.
  const settings::PostalRow fresh = settings::postal_row_default(level);
  rows_.set_postal_row(level, fresh);
  return level == 4 ? fresh.itemdct : fresh.item2;
}

// The whole row is read, changed in one field and written back, so the other fields survive, such
// as the postal code that close() puts in row 4.
void PostalLookup::remember(int level, const QString& value) {
  settings::PostalRow row = rows_.postal_row(level).value_or(settings::postal_row_default(level));
  if (level == 4)
    row.itemdct = value;
  else
    row.item2 = value;
  rows_.set_postal_row(level, row);
}

// Walks the whole table through reader_ and leaves it at another position, so a later write has to
// go to its record first. A read that fails ends the walk with the rows found so far.
std::vector<PostalEntry> PostalLookup::rows_of(Level level, const std::string& prefix) const {
  std::vector<PostalEntry> out;
  reader_.clear_filter();
  reader_.set_order("");
  for (xbase::Status st = reader_.first(); st.ok() && !reader_.eof(); st = reader_.next()) {
    const std::string id = reader_.text("id");
    if (level_of(id) != int(level) || id.compare(0, prefix.size(), prefix) != 0) continue;
    out.push_back({trimmed_field(reader_, "adress"), id, reader_.recno(), trimmed_field(reader_, "posnum"),
                   trimmed_field(reader_, "ddd")});
  }
  // Shown by name; equal names keep their id order.
  std::stable_sort(out.begin(), out.end(), [](const PostalEntry& a, const PostalEntry& b) { return a.id < b.id; });
  // This pass must be stable, or the id order made by the first pass would be lost among equal
  // names. Names compare by their encoded bytes, not as QString.
  std::stable_sort(out.begin(), out.end(), [](const PostalEntry& a, const PostalEntry& b) {
    return cp949::to_std(a.name) < cp949::to_std(b.name);
  });
  return out;
}

// The list is sorted by name, so the lowest id can stand anywhere and takes a full scan. An empty
// list gives -1.
int PostalLookup::first_in_id_order(const std::vector<PostalEntry>& list) {
  int best = -1;
  for (int i = 0; i < int(list.size()); ++i)
    if (best < 0 || list[size_t(i)].id < list[size_t(best)].id) best = i;
  return best;
}

// Of several ids that begin with the prefix the lowest wins. An empty remembered code therefore
// ends at the first entry in id order: for provinces the prefix is then just two blanks, which
// they all share.
int PostalLookup::find_prefix(const std::vector<PostalEntry>& list, const std::string& prefix) const {
  int best = -1;
  for (int i = 0; i < int(list.size()); ++i) {
    const PostalEntry& e = list[size_t(i)];
    if (e.id.compare(0, prefix.size(), prefix) != 0) continue;
    if (best < 0 || e.id < list[size_t(best)].id) best = i;
  }
  return best;
}

// A province row has its code in bytes 2 and 3, while its districts and towns carry the same code
// in bytes 0 and 1. For "   1   " this gives " 1".
std::string PostalLookup::province_code() const {
  const PostalEntry* p = selected(Level::province);
  return p ? p->id.substr(2, 2) : std::string();
}

std::string PostalLookup::district_code() const {
  const PostalEntry* d = selected(Level::district);
  return d ? d->id.substr(4, 2) : std::string();
}

// A null code means a fresh choice and selects the first district in id order; a remembered code
// is looked up first. The province must be selected before this runs, and rebuild_towns must
// follow, because the town list still belongs to the old district.
void PostalLookup::rebuild_districts(const QString& code) {
  lists_[1].clear();
  selected_[1] = -1;
  const std::string a = province_code();
  if (!a.empty()) {
    lists_[1] = rows_of(Level::district, a + "  ");
    const int i = code.isNull() ? -1 : find_prefix(lists_[1], a + "  " + cp949::to_std(code));
    selected_[1] = i >= 0 ? i : first_in_id_order(lists_[1]);
  }
}

void PostalLookup::rebuild_towns(const QString& code) {
  lists_[2].clear();
  selected_[2] = -1;
  const std::string a = province_code(), b = district_code();
  if (!a.empty() && !b.empty()) {
    // With province " 1" and district " 1" the prefix is " 1 1", so town " 1 1  1" is taken and "
    // 1 2  1" is not.
    lists_[2] = rows_of(Level::town, a + b);
    const int i = code.isNull() ? -1 : find_prefix(lists_[2], a + b + cp949::to_std(code));
    selected_[2] = i >= 0 ? i : first_in_id_order(lists_[2]);
  }
}

// The levels are filled from the top down, because each prefix comes from the selection above. The
// status returned is that of placing the quick-search cursor on its first row. A blank remembered
// text starts no search, which leaves all rows showing.
xbase::Status PostalLookup::open() {
  const QString p = remembered(1), d = remembered(2), t = remembered(3);
  const QString q = remembered(4);
  lists_[0] = rows_of(Level::province, "  ");
  const int i = find_prefix(lists_[0], "  " + cp949::to_std(p));
  selected_[0] = i >= 0 ? i : first_in_id_order(lists_[0]);
  rebuild_districts(d);
  rebuild_towns(t);
  source_ = Source::quick;
  quick_searched_ = false;
  quick_text_.clear();
  quick_.clear_filter();
  xbase::Status st = quick_.first();
  // When the remembered town no longer exists, this also stores the code of the town that took its
  // place.
  evaluate_town();
  // After the town: when the remembered search finds rows, the boxes show
  // the first of them, the rows that count for confirming.
  if (!alltrim(q).isEmpty()) quick_search(q);
  return st;
}

const std::vector<PostalEntry>& PostalLookup::list(Level level) const { return lists_[int(level) - 1]; }

int PostalLookup::selected_index(Level level) const { return selected_[int(level) - 1]; }

// The pointer leads into the list itself and is good only until that level is rebuilt.
const PostalEntry* PostalLookup::selected(Level level) const {
  const int i = selected_index(level);
  const std::vector<PostalEntry>& l = list(level);
  return i >= 0 && i < int(l.size()) ? &l[size_t(i)] : nullptr;
}

// An unknown name changes nothing. Where a name occurs twice, the entry with the lowest id is
// selected, even if the other one was clicked.
bool PostalLookup::choose(Level level, const QString& name) {
  const std::vector<PostalEntry>& l = list(level);
  int found = -1;
  for (int i = 0; i < int(l.size()); ++i)
    if (l[size_t(i)].name == name && (found < 0 || l[size_t(i)].id < l[size_t(found)].id)) found = i;
  if (found < 0) return false;
  selected_[int(level) - 1] = found;
  switch (level) {
    case Level::province:
      remember(1, QString::fromStdString(province_code()));
      rebuild_districts(QString());
      // The district now on screen is the one the next opening shows.
      if (selected(Level::district)) remember(2, QString::fromStdString(district_code()));
      rebuild_towns(QString());
      break;
    case Level::district:
      remember(2, QString::fromStdString(district_code()));
      rebuild_towns(QString());
      break;
    // Nothing lies below a town, and evaluate_town remembers its code.
    case Level::town:
      break;
  }
  evaluate_town();
  return true;
}

// Without a town both codes are emptied, but the remembered town code stays as it was. For " 1 1
// 1" the code stored is "  1", with its leading blanks, as find_prefix needs it.
void PostalLookup::evaluate_town() {
  const PostalEntry* t = selected(Level::town);
  if (!t) {
    postal_.clear();
    area_.clear();
    return;
  }
  postal_ = t->posnum;
  area_ = t->ddd;
  remember(3, QString::fromStdString(t->id.substr(4, 3)));
}

// The typed code is kept in postal_ even when there is no row to store it in or the write fails,
// so confirming still uses it.
xbase::Status PostalLookup::correct_postal(const QString& typed) {
  postal_ = typed;
  if (source_ == Source::lists) {
    const int i = selected_index(Level::town);
    if (i < 0) return xbase::Status::Ok();
    PostalEntry& t = lists_[2][size_t(i)];
    // reader_ stands wherever the last walk or correction left it, so it must go to the town's own
    // record before the write.
    xbase::Status st = reader_.go(t.recno);
    if (st.ok()) st = row::set_text(reader_, "posnum", typed);
    if (st.ok()) t.posnum = alltrim(typed);
    return st;
  }
  if (!quick_on_row()) return xbase::Status::Ok();
  return row::set_text(quick_, "posnum", typed);
}

xbase::Status PostalLookup::correct_area(const QString& typed) {
  area_ = typed;
  if (source_ == Source::lists) {
    const int i = selected_index(Level::town);
    if (i < 0) return xbase::Status::Ok();
    PostalEntry& t = lists_[2][size_t(i)];
    xbase::Status st = reader_.go(t.recno);
    if (st.ok()) st = row::set_text(reader_, "ddd", typed);
    // The list's copy changes only after a successful write. Without this, evaluate_town would
    // bring the old code back the next time a list gets the focus.
    if (st.ok()) t.ddd = alltrim(typed);
    return st;
  }
  if (!quick_on_row()) return xbase::Status::Ok();
  return row::set_text(quick_, "ddd", typed);
}

// When nothing matches, the boxes keep their codes and the grid stays empty.
bool PostalLookup::quick_search(const QString& text) {
  quick_text_ = alltrim(text);
  remember(4, quick_text_);
  std::vector<std::string> words;
  for (const QString& w : quick_text_.split(QLatin1Char(' '))) words.push_back(cp949::fold_case(cp949::to_std(w)));
  // The filter stays on the cursor after this method returns, so it holds its own copy of the
  // words. Both sides are case-folded, and the first word not found rejects the row: with "종로 청운"
  // an address needs both parts, in either order.
  quick_.set_filter([words](const xbase::RecordRef& r) {
    const std::string address = cp949::fold_case(r.raw("adress"));
    for (const std::string& w : words)
      if (!contains_text(address, w)) return false;
    return true;
  });
  quick_searched_ = true;
  source_ = Source::quick;
  quick_.first();
  const bool any = quick_on_row();
  if (any) quick_row_moved();
  return any;
}

bool PostalLookup::quick_on_row() const { return row::on_row(quick_); }

// Off a row the old codes stay, so callers need no test of their own.
void PostalLookup::quick_row_moved() {
  if (!quick_on_row()) return;
  postal_ = trimmed_field(quick_, "posnum");
  area_ = trimmed_field(quick_, "ddd");
}

QString PostalLookup::quick_address() const { return quick_on_row() ? trimmed_field(quick_, "adress") : QString(); }

// The fields are copied as stored, without decoding. The copy has the same address, so it also
// passes the search filter in force.
xbase::Status PostalLookup::copy_row() {
  if (!quick_on_row()) return xbase::Status::Ok();
  const std::vector<xbase::FieldValue> values{xbase::FieldValue::of_raw("posnum", quick_.text("posnum")),
                                           xbase::FieldValue::of_raw("ddd", quick_.text("ddd")),
                                           xbase::FieldValue::of_raw("adress", quick_.text("adress"))};
  return quick_.append(values);
}

xbase::Status PostalLookup::delete_row() {
  if (!quick_on_row()) return xbase::Status::Ok();
  // The row is marked before the cursor moves, since next() would otherwise put the mark on its
  // neighbour.
  xbase::Status st = quick_.mark_deleted();
  // The grid goes on at the next row the search shows (or the last).
  if (st.ok()) st = quick_.next();
  if (st.ok() && quick_.eof()) st = quick_.last();
  return st;
}

// A level without a selection is left out with its blank, so a province and a district alone give
// two names and one blank.
QString PostalLookup::lists_address() const {
  QStringList parts;
  for (Level l : {Level::province, Level::district, Level::town})
    if (const PostalEntry* e = selected(l)) parts << e->name;
  return parts.join(QLatin1Char(' '));
}

// The codes are those held for the boxes at this moment, corrections included. The new row shows
// in a filtered grid only if its address matches the search.
xbase::Status PostalLookup::add_to_quick() {
  const std::vector<xbase::FieldValue> values{
      xbase::FieldValue::of_text("posnum", cp949::pad(cp949::to_std(postal_), 9)),
      xbase::FieldValue::of_text("ddd", cp949::pad(cp949::to_std(area_), 5)),
      xbase::FieldValue::of_text("adress", cp949::pad(cp949::to_std(lists_address()), 60))};
  return quick_.append(values);
}

QString PostalLookup::copy_tip() const {
  return QStringLiteral("간략찾기 ") + quick_address() + QStringLiteral(" 항목을 하나 더 만듭니다.");
}

QString PostalLookup::delete_tip() const {
  return QStringLiteral("간략찾기 ") + quick_address() + QStringLiteral(" 항목을 삭제합니다.");
}

// A missing level leaves its dot in place: with only 서울특별시 selected the tip names "서울특별시..".
QString PostalLookup::add_tip() const {
  auto name = [this](Level l) {
    const PostalEntry* e = selected(l);
    return e ? e->name : QString();
  };
  return QStringLiteral("위의 ") + name(Level::province) + QLatin1Char('.') + name(Level::district) +
         QLatin1Char('.') + name(Level::town) + QStringLiteral(" 항목을 간략찾기에 추가합니다.");
}

QString PostalLookup::delete_question() const {
  return QStringLiteral("(") + quick_address() + QStringLiteral(") 항목을 삭제할까요?");
}

// Row 4 is read again before the write so that the search text stored there is kept.
void PostalLookup::close() {
  settings::PostalRow row = rows_.postal_row(4).value_or(settings::postal_row_default(4));
  row.itemid = alltrim(postal_);
  rows_.set_postal_row(4, row);
}

// The codes are trimmed here because a correction keeps them as typed. A province and district
// without a town give an empty address, which posddd::confirm takes as nothing chosen.
PostalLookup::Confirmed PostalLookup::confirmed() const {
  Confirmed c{alltrim(postal_), alltrim(area_), {}};
  if (source_ == Source::lists)
    c.adress1 = selected(Level::town) ? lists_address() : QString();
  else
    c.adress1 = quick_address();
  return c;
}

}  // namespace velmo
