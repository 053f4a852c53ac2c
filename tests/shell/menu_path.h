// The menu bar of the main window as the whole-run tests reach it: an action
// found by the texts of its pad and entries, as a user would click through.
#pragma once

#include <QAction>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

namespace velmo::testing {

// The action at `path` ({"종료", "종료"}), nullptr when the bar has none.
inline QAction* menu_action(QMainWindow* w, const QStringList& path) {
  if (!w || !w->menuBar()) return nullptr;
  QList<QAction*> level = w->menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& text : path) {
    found = nullptr;
    for (QAction* a : level)
      if (a->text() == text) found = a;
    if (!found) return nullptr;
    if (found->menu()) level = found->menu()->actions();
  }
  return found;
}

}  // namespace velmo::testing
