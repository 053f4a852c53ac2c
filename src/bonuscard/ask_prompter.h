// The card routines' messages through the program's message helper.
//
// AskPrompter shows each CardMessage with velmo::ask(): the same text,
// title, buttons and time-out; the stop icon becomes the critical one;
// "Cancel preselected" / "No preselected" become the default answer. Under a
// velmo::MessageScript (tests) no box is shown and the script answers.
#pragma once

#include <QPointer>
#include <QWidget>

#include "bonuscard/prompt.h"
#include "common/ui/message.h"

namespace velmo::card {

class AskPrompter final : public Prompter {
 public:
  explicit AskPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  // The window the boxes belong to: when a box closes, the focus goes back
  // to it.
  void set_parent(QWidget* parent) { parent_ = parent; }
  QWidget* parent() const { return parent_.data(); }

  Reply ask(const CardMessage& message) override;

  // The message as the helper takes it.
  static velmo::Message to_message(const CardMessage& message);

 private:
  QPointer<QWidget> parent_;
};

}  // namespace velmo::card
