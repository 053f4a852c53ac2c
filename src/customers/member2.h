// The designer window `member2`: the salon's designers with their profiles,
// and picking one for the workstation or for an order line.
//
// Modes: "profile" makes the picked designer the workstation's designer
// (config.ini [Designer], key = workstation ID) and shows it in the main
// screen's designer panel; "work1" and "work2" write the designer's name into
// the current waiting or finished line of the main screen. Picking happens
// only while the main screen is open and a designer row is current. Edits of
// the grid and the boxes go straight into the table.
//
// The rules of the table itself (the boxes, new designers) are in
// DesignerProfiles; a write the store refuses is reported through
// report_store_failure, never passed over.
//
// The window reaches the main screen through DesignerDesk, which the main
// screen implements, so that this library does not depend on the front desk.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "customers/designer_profiles.h"
#include "xbase/table.h"

namespace velmo {

class CursorGrid;

// What the designer window needs of the main screen.
class DesignerDesk {
 public:
  virtual ~DesignerDesk() = default;
  virtual void show_designer(const DesignerProfile& profile) = 0;
  // list 1: waiting lines, 2: finished lines.
  virtual void set_line_designer(int list, const QString& name) = 0;
};

class member2 : public QWidget {
  Q_OBJECT

 public:
  // `desk` answers the open main screen, or nullptr when there is none.
  member2(QString mode, xbase::Cursor& designers, QString cuser,
          std::function<DesignerDesk*()> desk, QWidget* parent = nullptr);

  const QString& mode() const { return mode_; }
  CursorGrid* grid() const { return grid_; }
  QLineEdit* box(int i) const { return boxes_[size_t(i)]; }  // note1..note5
  QLineEdit* photo_box() const { return photo_; }

  // "<<": pick and close; "사진": pick and stay; "추가": a blank designer.
  void pick_and_close();
  void pick();
  void add_designer();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void show_row();
  void write_box(int i);

  QString mode_;
  xbase::Cursor& c_;
  DesignerProfiles profiles_;
  QString cuser_;
  std::function<DesignerDesk*()> desk_;
  CursorGrid* grid_;
  std::array<QLineEdit*, 5> boxes_{};
  QLineEdit* photo_;
  bool was_active_ = false;
};

}  // namespace velmo
