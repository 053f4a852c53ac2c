/*
 * Keeps a whole number in value_ and treats the text as a mere picture of it. Keys change the
 * number, and show_value() then rewrites the text.
 */
#include "amount_box.h"

#include <QKeyEvent>
#include <algorithm>
#include <cmath>

#include "common/numbers.h"
#include "management/lsettle/settle_form.h"

namespace velmo::settle {

AmountBox::AmountBox(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Composed text would arrive without passing through keyPressEvent, as would a paste from the
  // context menu or a drop.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setDragEnabled(false);
  show_value();
}

void AmountBox::set_value(double value) {
  // NaN and infinities become 0, fractions are cut off and negatives are raised to 0, so 12.9
  // gives 12.
  value_ = std::isfinite(value) ? std::clamp(std::floor(value), 0.0, kMaxBound) : 0;
  show_value();
}

void AmountBox::show_value() {
  setText(velmo::format_picture(value_, "999,999,999").trimmed());
  setCursorPosition(text().size());
}

void AmountBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  double next = value_;
  if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    const double digit = key - Qt::Key_0;
    if (value_ * 10 + digit <= kMaxBound) next = value_ * 10 + digit;
  } else if (key == Qt::Key_Backspace) {
    // 1234 becomes 123.4 and then 123.
    next = std::floor(value_ / 10);
  } else if (key == Qt::Key_Delete) {
    next = 0;
  } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) {
    return;  // the caret stays at the end, where digits go in
  } else {
    // Enter, Esc and the rest belong to the window.
    event->ignore();
    return;
  }
  event->accept();
  // A digit that would exceed the bound, or Backspace at 0, emits nothing.
  if (next == value_) return;
  value_ = next;
  show_value();
  emit edited(value_);
}

}  // namespace velmo::settle
