/*
 * Runs the customer searches on two shared cursors and shows the hits in a two-column grid model.
 * search() sets filter, order and position; shown() and columns() then follow from the kind it
 * stored, so a SearchModel has to be built after the search it displays. In the telephone search
 * the grid lists telephone rows, and follow() must be called after each move there to bring along
 * the customer cursor, which choice() reads. close() takes the filters off both cursors.
 */
#include "customers/customer_search.h"

#include "common/cp949.h"
#include "common/ui/input_guard.h"
#include "shell/errors.h"
#include "customers/text_match.h"
#include "frontdesk/rowtext.h"

namespace velmo {

namespace {

std::string typed_bytes(const QString& typed) { return cp949::to_std(alltrim(typed)); }

}  // namespace

CustomerSearch::CustomerSearch(xbase::Cursor& member1, xbase::Cursor& tel) : member1_(member1), tel_(tel) {}

xbase::Status CustomerSearch::open() {
  kind_ = Kind::all;
  member1_.clear_filter();
  xbase::Status st = member1_.set_order("name");
  if (st.ok()) st = member1_.first();
  return st;
}

xbase::Status CustomerSearch::search(Kind kind, const QString& typed) {
  const std::string text = typed_bytes(typed);
  // Stored before the cursor calls, so shown() and columns() match this search even when it fails.
  kind_ = kind;
  xbase::Status st;
  switch (kind) {
    case Kind::all:
      return open();
    case Kind::name:
      member1_.clear_filter();
      st = member1_.set_order("name");
      if (st.ok()) st = member1_.seek_nearest(text);
      return st;
    case Kind::mobile:
      // The filter outlives this call, so it holds its own copy of the text.
      member1_.set_filter([text](const xbase::RecordRef& r) { return contains_digits(r.raw("mobile"), text); });
      st = member1_.set_order("name");
      if (st.ok()) st = member1_.first();
      return st;
    case Kind::address:
      member1_.set_filter([text](const xbase::RecordRef& r) {
        return contains_text(std::string(r.raw("adress1")) + std::string(r.raw("adress2")), text);
      });
      st = member1_.set_order("name");
      if (st.ok()) st = member1_.first();
      return st;
    case Kind::telephone:
      // Every matching telephone row shows its customer, of whatever shop.
      member1_.clear_filter();
      // follow() seeks by id1 + id2, which needs the id order and no filter hiding customers.
      st = member1_.set_order("id");
      if (!st.ok()) return st;
      tel_.set_filter([text](const xbase::RecordRef& r) { return contains_digits(r.raw("tel"), text); });
      st = tel_.first();
      // Brings member1 to the first hit's customer, or past the end when there is no hit.
      if (st.ok()) st = follow();
      return st;
  }
  return st;
}

std::vector<Column> CustomerSearch::columns() const {
  Column name{"name", QStringLiteral("성명"), {}, true, {}, true, true};
  switch (kind_) {
    case Kind::all:
      return {name, Column{"mobile", QStringLiteral("H.P 번호"), {}, true}};
    case Kind::name:
    case Kind::mobile:
      return {name, Column{"mobile", QStringLiteral("H.P"), {}, true}};
    // id1 only gives the column a field of the tel table; SearchModel replaces its value, its text
    // rule and its writes.
    case Kind::telephone:
      // The name comes from the related customer (see SearchModel).
      return {Column{"id1", QStringLiteral("성명"), {}, true, {}, true, true}, Column{"tel", QStringLiteral("Tel"), {}, true}};
    case Kind::address:
      return {name, Column{"adress1", QStringLiteral("주소"), {}, false, {}, true}};
  }
  return {};
}

xbase::Status CustomerSearch::follow() {
  if (kind_ != Kind::telephone) return xbase::Status::Ok();
  if (!row::on_row(tel_)) {
    // No telephone row: no customer either.
    xbase::Status st = member1_.last();
    // One step beyond the last row reaches the end; an empty table is there already.
    if (st.ok() && !member1_.eof()) st = member1_.next();
    return st;
  }
  xbase::Status st = member1_.set_order("id");
  if (st.ok()) st = member1_.seek(tel_.text("id1") + tel_.text("id2"));
  return st;
}

CustomerSearch::Choice CustomerSearch::choice() const {
  if (!row::on_row(member1_)) return {};
  return {row::text(member1_, "id1"), row::text(member1_, "id2")};
}

xbase::Status CustomerSearch::close() {
  member1_.clear_filter();
  tel_.clear_filter();
  kind_ = Kind::all;
  return member1_.set_order("id");
}

// Kind, columns and cursor are taken once here, so a later search() needs a new model. The two
// readers belong to this model, so looking up names while painting moves neither shared cursor.
SearchModel::SearchModel(CustomerSearch& search, xbase::Cursor& member1, QObject* parent)
    : CursorModel(search.shown(), search.columns(), parent),
      kind_(search.kind()),
      rows_(search.shown()),
      row_reader_(search.shown().table_ptr()),
      customer_reader_(member1.table_ptr()) {
  customer_reader_.set_order("id");
}

// The column numbers follow the lists in columns(): the name comes first in the telephone search,
// the address second in the address search. A change of order there must be made here too.
SearchModel::Extra SearchModel::extra(int column) const {
  if (kind_ == CustomerSearch::Kind::telephone && column == 0) return Extra::related_name;
  if (kind_ == CustomerSearch::Kind::address && column == 1) return Extra::joined_address;
  return Extra::none;
}

QVariant SearchModel::data(const QModelIndex& index, int role) const {
  const Extra e = index.isValid() ? extra(index.column()) : Extra::none;
  // The base model would go by the column's field, id1; the editor needs the limits of member1's
  // name, where the text is stored.
  if (e == Extra::related_name && role == TextRuleRole)
    return QVariant::fromValue(field_rule(customer_reader_.table(), "name", true));
  if (e == Extra::none || (role != Qt::DisplayRole && role != Qt::EditRole))
    return CursorModel::data(index, role);
  const uint32_t r = recno(index.row());
  // An unreachable row shows as empty instead of falling back to the base model, which would show
  // id1 or adress1 alone.
  if (r == 0 || !row_reader_.go(r).ok() || row_reader_.eof()) return QString();
  if (e == Extra::joined_address) {
    // Each part is trimmed and no blank is put between them: "12 Main St  " and "Apt 3" give "12
    // Main StApt 3".
    return alltrim(cp949::decode(row_reader_.text("adress1"))) +
           alltrim(cp949::decode(row_reader_.text("adress2")));
  }
  if (!customer_reader_.seek(row_reader_.text("id1") + row_reader_.text("id2")).ok() ||
      !customer_reader_.found())
    return QString();
  return rtrim(cp949::decode(customer_reader_.text("name")));
}

Qt::ItemFlags SearchModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = CursorModel::flags(index);
  if (!index.isValid()) return f;
  switch (extra(index.column())) {
    case Extra::related_name: return f | Qt::ItemIsEditable;
    case Extra::joined_address: return f & ~Qt::ItemIsEditable;
    case Extra::none: return f;
  }
  return f;
}

bool SearchModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const Extra e = index.isValid() ? extra(index.column()) : Extra::none;
  if (e == Extra::none) return CursorModel::setData(index, value, role);
  if (e != Extra::related_name || role != Qt::EditRole) return false;
  // The name beside a telephone row is the customer's: it goes into member1.
  const uint32_t r = recno(index.row());
  if (r == 0 || !row_reader_.go(r).ok() || row_reader_.eof()) return false;
  xbase::Status st = customer_reader_.seek(row_reader_.text("id1") + row_reader_.text("id2"));
  // A seek can succeed without a match; turning that into an error keeps set_text() from running
  // and gives the user a message.
  if (st.ok() && !customer_reader_.found()) st = {xbase::Code::not_found, "the telephone row has no customer"};
  if (st.ok()) st = row::set_text(customer_reader_, "name", value.toString());
  if (!st.ok()) {
    emit write_failed(QString::fromStdString(errors::user_message(st)));
    return false;
  }
  // Two rows of one customer both show the new name.
  emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
  // The edit changed member1, not the tel table this grid shows, so the models over member1 are
  // the ones to tell.
  notify_table_changed(customer_reader_.table().path(), this);
  return true;
}

}  // namespace velmo
