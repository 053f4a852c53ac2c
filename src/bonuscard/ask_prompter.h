// The card routines' messages through the program's message helper.
//
// AskPrompter shows each CardMessage with velmo::ask(): the same text,
// title, buttons and time-out; the stop icon becomes the critical one;
// "Cancel preselected" / "No preselected" become the default answer. Under a
// velmo::MessageScript (tests) no box is shown and the script answers.
#pragma once

#include "bonuscard/prompt.h"
#include "common/ui/message.h"

class QWidget;

namespace velmo::card {

class AskPrompter final : public Prompter {
 public:
  explicit AskPrompter(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }

  Reply ask(const CardMessage& message) override;

  // The message as the helper takes it.
  static velmo::Message to_message(const CardMessage& message);

 private:
  QWidget* parent_;
};

}  // namespace velmo::card
