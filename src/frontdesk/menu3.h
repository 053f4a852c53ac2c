// Visit history `menu3`: the loaded customer's order lines of all other
// visits, newest date first, read-only.
//
// It follows the visit row the main screen holds current: follow_visit()
// sets the caption "방문자료(id1-id2)" and lists that customer's lines that
// do not belong to the visit row itself (same date and visit number).
#pragma once

#include <QWidget>

namespace velmo {

class CursorGrid;
class hall1;

class menu3 : public QWidget {
  Q_OBJECT

 public:
  explicit menu3(hall1* desk);
  void follow_visit();
  CursorGrid* grid() const { return grid_; }

 private:
  void filter_history();

  hall1* desk_;
  CursorGrid* grid_;
};

}  // namespace velmo
