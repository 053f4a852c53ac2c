// The message boxes of the front-desk windows, behind one seam.
//
// Every question and notice of hall1, menu1 and member2 goes through
// desk_message(): a modal box with the system's title, icon and buttons
// (OK and Cancel with Cancel preselected for questions), closing itself after
// `timeout_ms` when that is set. Window tests put a script in
// desk_message_script that answers instead of a person and records what was
// asked.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmo {

struct DeskMessage {
  enum Icon { stop, question, information };
  QString text;
  QString title;
  Icon icon = information;
  bool ok_cancel = false;  // OK and Cancel, Cancel preselected
  int timeout_ms = 0;      // closes by itself after this (0: waits)
};

// True when OK was chosen (always true for a notice).
bool desk_message(QWidget* parent, const DeskMessage& m);

// When set, answers every message instead of a box.
extern std::function<bool(const DeskMessage&)> desk_message_script;

// The brand word of the message titles, and the maker's web address.
QString brand_title();
QString maker_title();

}  // namespace velmo
