/*
 * Turns a Message into an Answer, either from a modal QMessageBox or from the newest live
 * MessageScript. tell(), confirm() and ask_yes_no() only fill in a Message and pass it to ask(),
 * where that choice is made. Each script remembers the one it replaced in current_script and puts
 * it back when destroyed, so nested scripts must end in the reverse order of their making.
 */
#include "message.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtGlobal>

namespace velmo {
namespace {

MessageScript* current_script = nullptr;

const char* answer_name(Answer a) {
  switch (a) {
    case Answer::ok: return "OK";
    case Answer::cancel: return "Cancel";
    case Answer::yes: return "Yes";
    case Answer::no: return "No";
  }
  return "?";
}

QMessageBox::StandardButton standard(Answer a) {
  switch (a) {
    case Answer::ok: return QMessageBox::Ok;
    case Answer::cancel: return QMessageBox::Cancel;
    case Answer::yes: return QMessageBox::Yes;
    case Answer::no: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon box_icon(Icon i) {
  switch (i) {
    case Icon::none: return QMessageBox::NoIcon;
    case Icon::information: return QMessageBox::Information;
    case Icon::question: return QMessageBox::Question;
    case Icon::warning: return QMessageBox::Warning;
    case Icon::critical: return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// The answer of a box closed without a button (Esc, the frame's close).
Answer escape_answer(Buttons b) {
  switch (b) {
    case Buttons::ok: return Answer::ok;
    case Buttons::ok_cancel: return Answer::cancel;
    case Buttons::yes_no: return Answer::no;
  }
  return Answer::ok;
}

Answer show_box(const Message& m, QWidget* parent) {
  QMessageBox box(parent);
  box.setWindowTitle(m.title);
  box.setTextFormat(Qt::PlainText);
  box.setText(m.text);
  box.setIcon(box_icon(m.icon));
  // Keeps which button stands for which answer, so that the clicked button can be turned back into
  // an Answer after exec().
  std::vector<std::pair<QAbstractButton*, Answer>> buttons;
  auto add = [&](Answer a) { buttons.emplace_back(box.addButton(standard(a)), a); };
  switch (m.buttons) {
    case Buttons::ok: add(Answer::ok); break;
    case Buttons::ok_cancel: add(Answer::ok); add(Answer::cancel); break;
    case Buttons::yes_no: add(Answer::yes); add(Answer::no); break;
  }
  const Answer preselected = m.preselected();
  const Answer escape = escape_answer(m.buttons);
  for (const auto& [button, answer] : buttons) {
    // preselected() gives one of the buttons just added, so a default button is set for the
    // time-out below to click.
    if (answer == preselected) box.setDefaultButton(qobject_cast<QPushButton*>(button));
    if (answer == escape) box.setEscapeButton(button);
  }
  if (m.timeout_ms > 0) {
    QPointer<QMessageBox> guard(&box);
    // Started before exec(), which blocks, and fired from its event loop. Clicking the default
    // button ends the box just as the user would, so the loop after exec() needs no case for a
    // time-out. With &box as context the timer is dropped once the box is gone.
    QTimer::singleShot(m.timeout_ms, &box, [guard] {
      if (guard && guard->defaultButton()) guard->defaultButton()->click();
    });
  }
  box.exec();
  for (const auto& [button, answer] : buttons) {
    if (box.clickedButton() == button) return answer;
  }
  // Fallback for a box that ended with none of its own buttons recorded as clicked.
  return escape;
}

}  // namespace

bool Message::offers(Answer a) const {
  switch (buttons) {
    case Buttons::ok: return a == Answer::ok;
    case Buttons::ok_cancel: return a == Answer::ok || a == Answer::cancel;
    case Buttons::yes_no: return a == Answer::yes || a == Answer::no;
  }
  return false;
}

Answer Message::preselected() const {
  // A default that the box does not offer is ignored: Answer::yes on an OK/Cancel box preselects
  // OK.
  if (default_answer && offers(*default_answer)) return *default_answer;
  return buttons == Buttons::yes_no ? Answer::yes : Answer::ok;
}

int standard_button(Answer a) { return int(standard(a)); }

Answer ask(const Message& message, QWidget* parent) {
  if (current_script) return current_script->take(message);
  return show_box(message, parent);
}

void tell(const QString& text, const QString& title, Icon icon, int timeout_ms, QWidget* parent) {
  Message m;
  m.text = text;
  m.title = title;
  m.icon = icon;
  m.timeout_ms = timeout_ms;
  ask(m, parent);
}

bool confirm(const QString& text, const QString& title, Icon icon, QWidget* parent) {
  Message m;
  m.text = text;
  m.title = title;
  m.icon = icon;
  m.buttons = Buttons::ok_cancel;
  m.default_answer = Answer::cancel;
  return ask(m, parent) == Answer::ok;
}

// Closing the box with Esc gives No, hence false, even when Yes is preselected. A preselected
// value other than yes or no falls back to Yes.
bool ask_yes_no(const QString& text, const QString& title, Answer preselected, Icon icon, QWidget* parent) {
  Message m;
  m.text = text;
  m.title = title;
  m.icon = icon;
  m.buttons = Buttons::yes_no;
  m.default_answer = preselected;
  return ask(m, parent) == Answer::yes;
}

// previous_ is taken in the initializer list, before the body overwrites current_script.
MessageScript::MessageScript(WhenEmpty when_empty) : when_empty_(when_empty), previous_(current_script) {
  current_script = this;
}

MessageScript::~MessageScript() { current_script = previous_; }

MessageScript& MessageScript::answer(Answer a) {
  queue_.emplace_back(a);
  return *this;
}

MessageScript& MessageScript::let_time_out() {
  queue_.emplace_back(std::nullopt);
  return *this;
}

Answer MessageScript::take(const Message& m) {
  // Recorded before an answer is looked for, so asked() also holds the messages that count as
  // unanswered.
  asked_.push_back(m);
  if (queue_.empty()) {
    if (when_empty_ == WhenEmpty::abort) {
      // qFatal() ends the program, so the default answer below is not reached in abort mode.
      qFatal("message asked with no scripted answer left: \"%s\" (title \"%s\")", qPrintable(m.text),
             qPrintable(m.title));
    }
    qWarning("message asked with no scripted answer left, taking its default: \"%s\"", qPrintable(m.text));
    ++unanswered_;
    return m.preselected();
  }
  const std::optional<Answer> next = queue_.front();
  queue_.pop_front();
  if (!next) {
    ++timed_out_;
    return m.preselected();
  }
  // The unsuitable answer is already off the queue. With yes, ok queued and two OK boxes asked,
  // the first uses up yes, counts as unanswered and returns its default; the second takes ok.
  if (!m.offers(*next)) {
    qWarning("scripted answer %s is not a button of \"%s\", taking its default", answer_name(*next),
             qPrintable(m.text));
    ++unanswered_;
    return m.preselected();
  }
  return *next;
}

}  // namespace velmo
