// A date box that may stay empty: the birthday of a customer who gave none.
//
// The box shows yyyy.mm.dd, or nothing for no date. The user types a date
// (1985.03.07, 1985-03-07 or 19850307) or picks one from the calendar
// button, and empties the box to clear the date. A date that does not
// exist (day 30 in February) is refused when the box is left: a short hint
// says so and the box goes back to the date it held, never to another date
// the calendar would make of it. date_edited() reports the user's changes
// only (an invalid QDate for a cleared box); set_date() shows a date
// without reporting it.
#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace velmo {

class DateBox : public QWidget {
  Q_OBJECT

 public:
  explicit DateBox(QWidget* parent = nullptr);

  QDate date() const { return date_; }  // invalid: no date
  void set_date(const QDate& date);
  QLineEdit* edit() const { return edit_; }
  QToolButton* calendar_button() const { return pick_; }

  // What a typed text means: the date, an invalid date for an empty text;
  // false when the text is no date that exists.
  static bool read(const QString& text, QDate* date);

 signals:
  void date_edited(const QDate& date);

 private:
  void leave();
  void pick();

  QLineEdit* edit_;
  QToolButton* pick_;
  QDate date_;
};

}  // namespace velmo
