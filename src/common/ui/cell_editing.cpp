#include "common/ui/cell_editing.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>

namespace velmo {

bool finish_editing(QAbstractItemView* view) {
  if (!view) return false;
  const QModelIndex index = view->currentIndex();
  // The editor the view opened on its current cell (the grids of this
  // system keep no persistent editors).
  QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
  QAbstractItemDelegate* delegate = index.isValid() ? view->itemDelegateForIndex(index) : nullptr;
  if (!editor || !delegate) return false;
  // What the delegate itself does when its editor loses the focus.
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  return true;
}

void finish_editing_in(QWidget* window) {
  if (!window) return;
  for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) finish_editing(v);
}

void commit_edits_before_buttons(QWidget* window) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    QObject::connect(b, &QAbstractButton::pressed, window, [window] { finish_editing_in(window); });
}

void finish_editing_before_reset(QAbstractItemView* view) {
  QObject::connect(view->model(), &QAbstractItemModel::modelAboutToBeReset, view, [view] { finish_editing(view); });
}

}  // namespace velmo
