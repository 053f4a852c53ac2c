// Answers the program's message boxes as a person at the desk does: the box
// is really shown (no MessageScript), and once it is up and has the focus,
// the button of the next scripted answer is clicked. On a desktop with a
// window manager (x_desktop.h) the focus then moves on as it does at a
// salon's desk when a question is answered, which is what the tests of the
// windows behind those questions need.
//
//   BoxAnswerer boxes;
//   boxes.answer(Answer::yes);      // the next box is answered Yes
//   ... the program asks ...
//   QCOMPARE(boxes.asked().at(0), "타 회사 발행 카드입니다!!\n...");
//
// let_time_out() leaves the next box to close by itself (its time-out). A
// box shown with nothing queued is answered with its default button and
// counted in unanswered().
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <optional>

#include "common/ui/message.h"

namespace velmo::testing {

class BoxAnswerer : public QObject {
 public:
  BoxAnswerer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start();
  }

  BoxAnswerer& answer(Answer a) {
    queue_.push_back(a);
    return *this;
  }
  BoxAnswerer& let_time_out() {
    queue_.push_back(std::nullopt);
    return *this;
  }
  // Texts of the boxes shown, in order.
  const QStringList& asked() const { return asked_; }
  int unanswered() const { return unanswered_; }
  int pending() const { return int(queue_.size()); }
  // The window that was active while each box was up, just before it was
  // answered: the box itself on a desktop that gives a new dialog the focus.
  QWidget* parent_of(int i) const { return parents_.value(i).data(); }

 private:
  static constexpr const char* kSeen = "velmo_test_seen";
  void look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible() || box->property(kSeen).toBool()) continue;
      // As a person would: the box is up and has the keyboard.
      if (QApplication::activeWindow() != box) {
        if (++waited_ < 50) return;  // a second at most, then answer anyway
      }
      waited_ = 0;
      box->setProperty(kSeen, true);
      asked_.push_back(box->text());
      parents_.push_back(box->parentWidget());
      std::optional<Answer> a;
      if (!queue_.empty()) {
        const std::optional<Answer> next = queue_.front();
        queue_.pop_front();
        if (!next) continue;  // left to close by itself
        a = next;
      }
      QAbstractButton* button =
          a ? box->button(QMessageBox::StandardButton(standard_button(*a))) : box->defaultButton();
      if (!a) ++unanswered_;
      if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
      QPointer<QMessageBox> guard(box);
      QTimer::singleShot(60, box, [guard, button] {
        if (guard && button) button->click();
      });
      return;
    }
  }

  QTimer timer_;
  std::deque<std::optional<Answer>> queue_;
  QStringList asked_;
  QList<QPointer<QWidget>> parents_;
  int unanswered_ = 0;
  int waited_ = 0;
};

}  // namespace velmo::testing
