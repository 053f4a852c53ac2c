// The cell editor of a grid over a cursor, as the window tests type into it.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>

namespace velmo::testing {

// The editor the view opened on its current cell (a closed one may linger
// until it is deleted).
inline QLineEdit* open_editor(QAbstractItemView* g) {
  QLineEdit* found = nullptr;
  for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) found = e;
  return found;
}

}  // namespace velmo::testing
