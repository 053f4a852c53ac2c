// The one way the system shows a message box.
//
// Every message of both programs goes through ask(): text, buttons (OK,
// OK/Cancel, Yes/No), icon, default button, title and a self-closing
// time-out. The box is modal and returns the answer.
//
// - Without a default the first button is preselected (OK, Yes). Destructive
//   actions preselect Cancel (confirm() does).
// - A box with a time-out closes itself when it runs out and answers with
//   its default button, so a self-closing OK box answers OK, and an
//   OK/Cancel box with Cancel preselected answers Cancel.
// - Esc answers Cancel in an OK/Cancel box, No in a Yes/No box and OK in an
//   OK box; closing the box from its frame does the same.
// - Text is plain text (no markup); "\n" breaks lines.
//
// Tests answer by script: while a MessageScript lives, no box is shown;
// every Message asked is recorded and answered from the script's queue.
// When the queue is empty (or the queued answer is not one of the box's
// buttons), the box's default answer is returned, a warning is logged and
// the message counts as unanswered (unanswered() > 0 is for the test to
// check), or, with WhenEmpty::abort, the program stops at once, naming the
// message.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace velmo {

enum class Buttons { ok, ok_cancel, yes_no };
enum class Icon { none, information, question, warning, critical };
enum class Answer { ok, cancel, yes, no };

struct Message {
  QString text;
  QString title;
  Buttons buttons = Buttons::ok;
  Icon icon = Icon::none;
  std::optional<Answer> default_answer;  // none: the first button
  int timeout_ms = 0;                    // 0: stays until answered

  // The preselected answer: default_answer when it is one of the buttons,
  // else the first button.
  Answer preselected() const;
  bool offers(Answer a) const;
};

// Brand words that title messages; the maker's web address (maker_web(),
// common/build_info.h) titles others.
namespace brand {
inline const QString orvane = QStringLiteral("Orvane");
inline const QString quellax = QStringLiteral("Quellax");
inline const QString krin = QStringLiteral("krin");
inline const QString tovrin27 = QStringLiteral("Tovrin27");
}  // namespace brand

Answer ask(const Message& message, QWidget* parent = nullptr);

// The box's button for an answer, as a QMessageBox::StandardButton value
// (for code that works with the box itself, such as tests that click it).
int standard_button(Answer a);

// An OK box.
void tell(const QString& text, const QString& title, Icon icon = Icon::none, int timeout_ms = 0,
          QWidget* parent = nullptr);
// OK and Cancel with Cancel preselected; true for OK.
bool confirm(const QString& text, const QString& title, Icon icon = Icon::question, QWidget* parent = nullptr);
// Yes and No; true for Yes.
bool ask_yes_no(const QString& text, const QString& title, Answer preselected = Answer::yes,
                Icon icon = Icon::question, QWidget* parent = nullptr);

class MessageScript {
 public:
  enum class WhenEmpty { take_default, abort };
  explicit MessageScript(WhenEmpty when_empty = WhenEmpty::take_default);
  ~MessageScript();
  MessageScript(const MessageScript&) = delete;
  MessageScript& operator=(const MessageScript&) = delete;

  // The next message is answered with `a`.
  MessageScript& answer(Answer a);
  // The next message is left to run out (it answers with its default).
  MessageScript& let_time_out();

  const std::vector<Message>& asked() const { return asked_; }
  const Message& last() const { return asked_.back(); }  // REQUIRES: something was asked
  int unanswered() const { return unanswered_; }
  int pending() const { return int(queue_.size()); }  // answers not yet used
  int timed_out() const { return timed_out_; }

  // Used by ask().
  Answer take(const Message& m);

 private:
  WhenEmpty when_empty_;
  std::deque<std::optional<Answer>> queue_;  // nullopt: let it time out
  std::vector<Message> asked_;
  int unanswered_ = 0;
  int timed_out_ = 0;
  MessageScript* previous_ = nullptr;
};

}  // namespace velmo
