// The rules of the customer search `member11`: four searches over the shared
// `member1` and `tel` cursors, the grid's columns for each, and the choice
// it hands to the main screen.
//
// Opening shows every customer in name order. The searches (the typed text
// trimmed of blanks first):
// - name: member1 in name order, no filter; the current row is the first
//   name that equals or follows the text (past the end when every name is
//   before it);
// - mobile: member1 in name order, the customers whose `mobile` contains
//   the text, compared on digits only on both sides ("12345555" finds
//   "010-1234-5555");
// - telephone: the `tel` rows whose `tel` contains the text (digits only,
//   as the mobile search), each related to
//   its customer (member1 without filter, order id): moving through them
//   moves member1 to the row's customer, so a customer with two matching
//   rows is listed twice;
// - address: member1 in name order, the customers whose `adress1` followed
//   by `adress2` (as stored, blanks and all) contains the text.
// An empty text finds nobody in the mobile, telephone and address searches.
// Customers of every shop are found. The choice is the customer member1
// stands on, or none; close() takes the filters, the order and the relation
// away again (member1 back in order id).
//
// SearchModel is the grid over the table a search shows: the system's grid
// model with the two columns it cannot read from that table's own fields
// (the related customer's name beside a telephone row, written back into
// member1 when edited; the address lines joined, shown only).
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "common/ui/table_model.h"
#include "xbase/table.h"

namespace velmo {

class CustomerSearch {
 public:
  enum class Kind { all, name, mobile, telephone, address };

  CustomerSearch(xbase::Cursor& member1, xbase::Cursor& tel);

  // member1 without filter in name order, every customer shown.
  xbase::Status open();
  xbase::Status search(Kind kind, const QString& typed);
  Kind kind() const { return kind_; }

  // The cursor the grid shows: tel for the telephone search, else member1.
  xbase::Cursor& shown() const { return kind_ == Kind::telephone ? tel_ : member1_; }
  // The grid's two columns and headers for the current search.
  std::vector<Column> columns() const;

  // After the telephone cursor moved: member1 goes to its customer (past the
  // end when the row's customer is missing). Nothing in the other searches.
  xbase::Status follow();

  // The customer member1 stands on (shop ID, number); empty when none.
  struct Choice {
    QString shop;
    QString number;
    bool none() const { return number.isEmpty(); }
  };
  Choice choice() const;

  // Removes this window's filters and the relation; member1 in order id.
  xbase::Status close();

 private:
  xbase::Cursor& member1_;
  xbase::Cursor& tel_;
  Kind kind_ = Kind::all;
};

class SearchModel : public CursorModel {
  Q_OBJECT

 public:
  // `search` must outlive the model; the model shows search.shown().
  explicit SearchModel(CustomerSearch& search, xbase::Cursor& member1, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  enum class Extra { none, related_name, joined_address };
  Extra extra(int column) const;

  CustomerSearch::Kind kind_;
  xbase::Cursor& rows_;                   // the cursor shown
  mutable xbase::Cursor row_reader_;      // reads the shown rows
  mutable xbase::Cursor customer_reader_; // seeks the related customers
};

}  // namespace velmo
