/*
 * Ties one customer row and its first telephone row to a set of boxes that read and write single
 * fields. open() must run first: it notes both record numbers and creates two private cursors.
 * value(), write() and the birthday methods then reach the rows through row_of(), which goes back
 * to the noted record before use. With no noted record, reads give empty values and writes are
 * refused.
 */
#include "customers/customer_record.h"

#include "common/cp949.h"
#include "common/dates.h"
#include "frontdesk/rowtext.h"

namespace velmo {

const char* CustomerRecord::field_of(Box box) {
  switch (box) {
    case Box::name: return "name";
    case Box::ddd: return "ddd";
    case Box::tel: return "tel";
    case Box::mobile: return "mobile";
    case Box::mail: return "mail";
    case Box::post: return "post";
    case Box::adress1: return "adress1";
    case Box::adress2: return "adress2";
    case Box::note: return "note";
  }
  return "";
}

CustomerRecord::CustomerRecord(xbase::Cursor& member1, xbase::Cursor& tel) : member1_(member1), tel_(tel) {}

xbase::Status CustomerRecord::open() {
  // Cleared first, so that a failure further down leaves no telephone record of an earlier
  // customer behind: the ddd and tel boxes then read empty and refuse writes.
  member_recno_ = tel_recno_ = 0;
  id1_.clear();
  id2_.clear();
  if (!row::on_row(member1_)) return xbase::Status::Ok();
  member_recno_ = member1_.recno();
  const std::string id1 = member1_.text("id1");
  const std::string id2 = member1_.text("id2");
  id1_ = cp949::decode(id1);
  id2_ = cp949::decode(id2);
  member_w_.emplace(member1_.table_ptr());

  // The customer's telephone rows, the first in table order.
  const std::string key = id1 + id2;
  // The key is captured by value because the filter stays on the shared cursor after open()
  // returns.
  tel_.set_filter([key](const xbase::RecordRef& r) {
    return std::string(r.raw("id1")) + std::string(r.raw("id2")) == key;
  });
  xbase::Status st = tel_.set_order("");
  if (st.ok()) st = tel_.first();
  // Being past the end right after first() means the filter lets no row through, so the customer
  // has no telephone row yet.
  if (st.ok() && tel_.eof())
    st = tel_.append({xbase::FieldValue::of_text("id1", id1), xbase::FieldValue::of_text("id2", id2)});
  if (!st.ok()) return st;
  tel_recno_ = tel_.recno();
  tel_w_.emplace(tel_.table_ptr());
  return xbase::Status::Ok();
}

QString CustomerRecord::caption() const { return id1_ + QStringLiteral("-") + id2_ + QStringLiteral("상세정보"); }

// Null when open() noted no row for this box or the record cannot be reached. The private cursors
// are mutable so that const readers can reposition them.
xbase::Cursor* CustomerRecord::row_of(Box box) const {
  const bool tel = in_tel(box);
  std::optional<xbase::Cursor>& c = tel ? tel_w_ : member_w_;
  const uint32_t recno = tel ? tel_recno_ : member_recno_;
  if (!c || recno == 0) return nullptr;
  if (c->recno() != recno && !c->go(recno).ok()) return nullptr;
  return &*c;
}

QString CustomerRecord::value(Box box) const {
  xbase::Cursor* c = row_of(box);
  return c ? rtrim(cp949::decode(c->text(field_of(box)))) : QString();
}

xbase::Status CustomerRecord::write(Box box, const QString& typed) {
  xbase::Cursor* c = row_of(box);
  if (!c) return {xbase::Code::invalid_argument, "no customer row is current"};
  return row::set_text(*c, field_of(box), typed);
}

bool CustomerRecord::has_birthday() const {
  xbase::Cursor* c = row_of(Box::name);
  return c && date_from_text(cp949::decode(c->text("date3"))).isValid();
}

QDate CustomerRecord::birthday() const {
  xbase::Cursor* c = row_of(Box::name);
  return c ? date_from_text(cp949::decode(c->text("date3"))) : QDate();
}

xbase::Status CustomerRecord::set_birthday(const QDate& date) {
  xbase::Cursor* c = row_of(Box::name);
  if (!c) return {xbase::Code::invalid_argument, "no customer row is current"};
  return row::set_text(*c, "date3", date_text(date));  // an invalid date is the blank date
}

bool CustomerRecord::postal_lookup_due(const QString& ddd, const QString& post, const QString& adress1) {
  return ddd.trimmed().isEmpty() && post.trimmed().isEmpty() && adress1.trimmed().isEmpty();
}

// Writes to two tables: post and adress1 go to member1, ddd to tel. The first failure ends the
// sequence, and fields written before it keep their new values.
xbase::Status CustomerRecord::set_address(const QString& post, const QString& ddd, const QString& adress1) {
  xbase::Status st = write(Box::post, post);
  if (st.ok()) st = write(Box::ddd, ddd);
  if (st.ok()) st = write(Box::adress1, adress1);
  return st;
}

}  // namespace velmo
