/*
 * Reads and writes the profile fields of one designer row, remembered as a record number and not
 * as a cursor position. open(), follow() and add() take that number from the shared cursor;
 * profile(), value() and write() go through shown(), which puts a private cursor on the row. While
 * the number is 0, reads give empty values and writes are refused.
 */
#include "customers/designer_profiles.h"

#include "common/cp949.h"
#include "frontdesk/rowtext.h"

namespace velmo {

DesignerProfile designer_profile(const xbase::Cursor& c) {
  DesignerProfile p;
  if (!row::on_row(c)) return p;
  p.name = row::text(c, "name");
  const char* notes[] = {"note1", "note2", "note3", "note4", "note5"};
  for (size_t i = 0; i < 5; ++i) p.notes[i] = row::text(c, notes[i]);
  p.photo = row::text(c, "photo");
  return p;
}

const char* DesignerProfiles::field_of(Box box) {
  switch (box) {
    case Box::note1: return "note1";
    case Box::note2: return "note2";
    case Box::note3: return "note3";
    case Box::note4: return "note4";
    case Box::note5: return "note5";
    case Box::photo: return "photo";
  }
  return "";
}

DesignerProfiles::DesignerProfiles(xbase::Cursor& member2) : member2_(member2) {}

xbase::Status DesignerProfiles::open() {
  member2_.clear_filter();
  const xbase::Status st = member2_.set_order("");
  follow();
  return st;
}

void DesignerProfiles::follow() {
  recno_ = row::on_row(member2_) ? member2_.recno() : 0;
}

xbase::Cursor* DesignerProfiles::shown() const {
  if (recno_ == 0) return nullptr;
  // Built at the first read or write and then kept; it is mutable so that the const readers can
  // create and move it.
  if (!own_) own_.emplace(member2_.table_ptr());
  if (own_->recno() != recno_ && !own_->go(recno_).ok()) return nullptr;
  if (!row::on_row(*own_)) return nullptr;
  return &*own_;
}

DesignerProfile DesignerProfiles::profile() const {
  xbase::Cursor* c = shown();
  return c ? designer_profile(*c) : DesignerProfile{};
}

QString DesignerProfiles::value(Box box) const {
  xbase::Cursor* c = shown();
  return c ? row::text(*c, field_of(box)) : QString();
}

xbase::Status DesignerProfiles::write(Box box, const QString& typed) {
  xbase::Cursor* c = shown();
  if (!c) return {xbase::Code::invalid_argument, "no designer row is shown"};
  const char* field = field_of(box);
  const int w = row::width(*c, field);
  if (w == 0) return {xbase::Code::not_found, std::string("no field ") + field};
  // The text is brought into its stored byte form first, so that the comparison below sees exactly
  // what would be written.
  const std::string stored = cp949::field(typed.trimmed(), w);
  // Leaving a box without a change writes nothing (and so cannot fail on a
  // table another workstation holds).
  if (c->text(field) == stored) return xbase::Status::Ok();
  return c->set_text(field, stored);
}

xbase::Status DesignerProfiles::add() {
  member2_.clear_filter();
  const xbase::Status st = member2_.append_blank();
  // A refused append has already cleared the filter, but recno_ keeps the earlier row.
  if (st.ok()) follow();
  return st;
}

}  // namespace velmo
