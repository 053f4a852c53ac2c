// The rules of the customer record `member1`: one customer row of `member1`
// and the customer's first `tel` row, read and written box by box.
//
// open() takes the row on which the shared customer cursor stands. It limits
// the shared telephone cursor to this customer's rows and takes the first of
// them in table order; a customer without one gets a row at once (customer
// key, blank number), so the area-code and telephone boxes always have a row
// to write to. Without a current customer nothing is appended and nothing
// can be written; the caption is then "-상세정보".
//
// Every write goes to this customer's rows, found again by record number
// through cursors of the record's own: another window that moves the shared
// cursors in the meantime (the customer search does) cannot make a box write
// into somebody else's row. Entries are stored as typed, cut to the field's
// width in bytes without splitting a Hangul syllable.
//
// The birthday: the date box shows `date3` when it holds a date and stays
// empty when it is blank (not today's date, which a glance would take for
// the birthday); `date3` is written only when the user changes the date,
// so a customer without birthday keeps a blank one, and clearing the box
// clears it again.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "xbase/table.h"

namespace velmo {

class CustomerRecord {
 public:
  // The boxes of the record and the fields they hold.
  enum class Box { name, ddd, tel, mobile, mail, post, adress1, adress2, note };
  static const char* field_of(Box box);
  static bool in_tel(Box box) { return box == Box::ddd || box == Box::tel; }
  // The table whose field a box holds.
  const xbase::Table& table_of(Box box) const { return (in_tel(box) ? tel_ : member1_).table(); }

  // Both cursors are the shared ones and must outlive the record.
  CustomerRecord(xbase::Cursor& member1, xbase::Cursor& tel);

  // Takes member1's current row; limits tel to the customer and takes or
  // appends its first row. Ok without a current customer (nothing done).
  xbase::Status open();

  bool has_customer() const { return member_recno_ != 0; }
  uint32_t customer_recno() const { return member_recno_; }
  uint32_t tel_recno() const { return tel_recno_; }
  QString id1() const { return id1_; }
  QString id2() const { return id2_; }
  // id1 + "-" + id2 + "상세정보".
  QString caption() const;

  // What a box shows: the field without its padding.
  QString value(Box box) const;
  // Stores what was typed into the box's field. Refused (invalid_argument)
  // without a customer.
  xbase::Status write(Box box, const QString& typed);

  // The stored birthday; invalid when date3 is blank (or holds no date).
  QDate birthday() const;
  bool has_birthday() const;
  // The user changed the date: date3 = yyyy.mm.dd, or blank for an invalid
  // date (the box was cleared).
  xbase::Status set_birthday(const QDate& date);

  // The postal lookup opens by itself when the area-code, postal-code and
  // first-address boxes are all blank.
  static bool postal_lookup_due(const QString& ddd, const QString& post, const QString& adress1);

  // What the postal lookup confirms: post, the telephone row's ddd and the
  // first address line, each cut to its field.
  xbase::Status set_address(const QString& post, const QString& ddd, const QString& adress1);

 private:
  xbase::Cursor* row_of(Box box) const;

  xbase::Cursor& member1_;
  xbase::Cursor& tel_;
  mutable std::optional<xbase::Cursor> member_w_;  // this record's own cursors
  mutable std::optional<xbase::Cursor> tel_w_;
  uint32_t member_recno_ = 0;
  uint32_t tel_recno_ = 0;
  QString id1_, id2_;
};

}  // namespace velmo
