// Grid cells that write straight into the tables: when editing starts and
// how an open editor is finished.
//
// - Such cells start editing only on a deliberate step, a double-click or
//   F2 (kDeliberateEditing), or F2 alone where a double-click already picks
//   the row (kEditOnF2): a word typed while the grid has the focus never
//   lands in the current row by accident.
// - finish_editing() writes what an open cell editor holds, as leaving the
//   cell would, and closes the editor. Every command that works on a grid's
//   rows runs it first, so that neither the typed value is lost nor the next
//   keys typed go into another row; commit_edits_before_buttons() does so
//   for every button of a window as the button is pressed.
#pragma once

#include <QAbstractItemView>

class QWidget;

namespace velmo {

inline constexpr QAbstractItemView::EditTriggers kDeliberateEditing =
    QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed;
inline constexpr QAbstractItemView::EditTriggers kEditOnF2 = QAbstractItemView::EditKeyPressed;

// Commits and closes the open editor of `view`; false when none was open.
bool finish_editing(QAbstractItemView* view);
// finish_editing() on every grid inside `window`.
void finish_editing_in(QWidget* window);
// Every button inside `window` (those there now) finishes the window's open
// cell editor when it is pressed, before its command runs.
void commit_edits_before_buttons(QWidget* window);
// The view's open editor is finished before its model reads its rows anew
// (another window appended or changed rows of the same table): what was
// typed is written, not dropped with the old rows. For views whose commit
// starts no refresh of its own model.
void finish_editing_before_reset(QAbstractItemView* view);

}  // namespace velmo
