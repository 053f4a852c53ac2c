/*
 * Marks a box with a property and gives it an event filter that calls switch_to_korean_input() on
 * each FocusIn. The filter is the box's child and is destroyed with it.
 */
#include "common/ui/korean_input.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace velmo {

namespace {

class KoreanOnFocus : public QObject {
 public:
  explicit KoreanOnFocus(QObject* parent) : QObject(parent) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn)
      if (auto* w = qobject_cast<QWidget*>(o)) switch_to_korean_input(w);
    // False lets the event go on, so the box still takes the focus normally.
    return false;
  }
};

}  // namespace

void keep_korean_input(QWidget* box) {
  box->setProperty("korean_input", true);
  box->setAttribute(Qt::WA_InputMethodEnabled, true);
  box->installEventFilter(new KoreanOnFocus(box));
}

}  // namespace velmo
