// The customer record window `member1`: one customer's data, box by box.
//
// The window shows the customer on which the shared customer cursor stands
// when it opens (CustomerRecord holds the rules). Each box writes its field
// as it is left; there is no save or cancel step. The "..." button, and the
// area-code, postal-code or first-address box getting the focus while all
// three are blank, and a double-click in the area-code or postal-code box
// (as their tool tip says) open the postal lookup, which writes the looked-up codes
// and address back through set_address() and refresh_address().
//
// Opening takes the window's remembered place on this workstation (centred
// the first time); closing writes the place back and hands the customer to
// the main screen (its shop ID as the pending shop ID, its number), so the
// main screen shows the fresh data, also when nothing was changed.
#pragma once

#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <map>

#include "common/ui/date_box.h"
#include "customers/customer_record.h"
#include "settings/config_rows.h"

namespace velmo {

class member1 : public QWidget {
  Q_OBJECT

 public:
  struct Links {
    // The main screen's customer load; empty when no main screen is open.
    std::function<void(const QString& shop, const QString& number)> hand_off;
    // Opens the postal lookup for this record.
    std::function<void(member1*)> open_postal_lookup;
  };

  member1(xbase::Cursor& member1_cursor, xbase::Cursor& tel, QString cuser, Links links,
          settings::ConfigRows& rows = settings::config_rows(), QWidget* parent = nullptr);

  CustomerRecord& record() { return record_; }
  QLineEdit* box(CustomerRecord::Box b) const { return boxes_.at(b); }
  DateBox* birthday() const { return birthday_; }
  QRadioButton* gender(int i) const { return i == 0 ? male_ : female_; }

  // The lookup's confirmation: stores the three values and shows them.
  xbase::Status set_address(const QString& post, const QString& ddd, const QString& adress1);
  // Rereads the area-code, postal-code and first-address boxes.
  void refresh_address();
  // "...": the postal lookup.
  void open_postal_lookup();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build();
  void show_values();
  void leave_box(CustomerRecord::Box b);

  CustomerRecord record_;
  QString cuser_;
  Links links_;
  std::map<CustomerRecord::Box, QLineEdit*> boxes_;
  DateBox* birthday_ = nullptr;
  QRadioButton* male_ = nullptr;
  QRadioButton* female_ = nullptr;
  bool handed_off_ = false;
};

}  // namespace velmo
