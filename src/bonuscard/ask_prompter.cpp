/*
 * Translates a card message field by field into the program's own message type, shows it over the
 * parent window and maps the answer back to a card reply.
 */
#include "bonuscard/ask_prompter.h"

namespace velmo::card {

velmo::Message AskPrompter::to_message(const CardMessage& m) {
  velmo::Message out;
  out.text = m.text;
  out.title = m.title;
  out.timeout_ms = m.timeout_ms;
  switch (m.buttons) {
    case Buttons::ok: out.buttons = velmo::Buttons::ok; break;
    case Buttons::yes_no:
      out.buttons = velmo::Buttons::yes_no;
      // Without the flag the default answer stays as velmo::Message sets it.
      if (m.second_is_default) out.default_answer = velmo::Answer::no;
      break;
    case Buttons::ok_cancel:
      out.buttons = velmo::Buttons::ok_cancel;
      if (m.second_is_default) out.default_answer = velmo::Answer::cancel;
      break;
  }
  switch (m.icon) {
    case Icon::none: out.icon = velmo::Icon::none; break;
    case Icon::question: out.icon = velmo::Icon::question; break;
    case Icon::stop: out.icon = velmo::Icon::critical; break;
  }
  return out;
}

Reply AskPrompter::ask(const CardMessage& m) {
  // parent_ reads as null once its window is destroyed, so no dangling pointer is passed on.
  switch (velmo::ask(to_message(m), parent_)) {
    case velmo::Answer::ok: return Reply::ok;
    case velmo::Answer::cancel: return Reply::cancel;
    case velmo::Answer::yes: return Reply::yes;
    case velmo::Answer::no: return Reply::no;
  }
  // Reached only by a value outside the four answers; it counts as a cancel.
  return Reply::cancel;
}

}  // namespace velmo::card
