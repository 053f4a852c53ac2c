// The rules of the settings window `environments`, without a window.
//
// The window edits the keys of "config.ini" that hold the shop's data, this
// workstation's card terminal and its dialling modem. It keeps no values of
// its own: every entry is read from the file when it is chosen and written
// back each time its box is left, also when nothing changed, so the file is
// the only store and there is no save or cancel step. Values are stored as
// typed (a wrong port setting leaves the terminal off when the main screen
// next opens; a shop ID with letters is reduced to its leading number at the
// next start).
//
// SettingsForm holds what the window shows (group, entry, the two boxes and
// which of them are shown); the window copies the boxes' texts in with
// set_value() / set_second() as they are typed and calls leave_value() /
// leave_second() when a box loses the focus.
#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

class SettingsForm {
 public:
  enum class Group { shop, card, modem };

  explicit SettingsForm(QString cuser);

  // "사업장정보", "보너스카드", "다이알모뎀", in list order.
  static QStringList group_names();
  // The entries of a group in list order (none for the modem).
  static QStringList entry_names(Group g);

  // Chooses a group (the window opens with Group::shop). For the card
  // terminal this writes the key at once.
  void choose_group(Group g);
  // Chooses an entry of the present group (out of range: nothing happens).
  // For the card terminal this writes the key at once.
  void choose_entry(int index);

  void set_value(const QString& text) { value_ = text; }
  void set_second(const QString& text) { second_ = text; }
  // The value box or the second address box loses the focus: writes.
  void leave_value();
  void leave_second();

  Group group() const { return group_; }
  int entry() const { return entry_; }  // -1 for the modem
  QString explanation() const;
  const QString& value() const { return value_; }
  const QString& second() const { return second_; }
  bool value_shown() const { return value_shown_; }
  bool second_shown() const { return second_shown_; }
  bool entries_shown() const { return group_ != Group::modem; }
  // The longest text, in CP949 bytes, the value box and the second address
  // box may hold so that the key's readers take in all of it: the entry's
  // own limit; for the address the two parts share 70 bytes with the "^";
  // for the card terminal 19 less the type digit and its comma.
  int value_limit() const;
  int second_limit() const;

 private:
  void read_shop_entry();
  void write();

  QString cuser_;
  Group group_ = Group::shop;
  int entry_ = 0;
  QString value_;
  QString second_;
  bool value_shown_ = true;
  bool second_shown_ = false;
};

}  // namespace velmo
