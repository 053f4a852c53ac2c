// A number box for the settlement screen's bounds.
//
// Digits go in calculator-style: each digit makes the value value x 10 +
// digit, as long as the result fits the mask "999,999,999"; Backspace takes
// the last digit off again and Delete clears the box to 0. The value is shown
// by the mask's picture, right-aligned. Nothing else can be typed, pasted or
// dropped in, so the box always holds a whole number from 0 up.
#pragma once

#include <QLineEdit>

namespace velmo::settle {

class AmountBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit AmountBox(QWidget* parent = nullptr);

  double value() const { return value_; }
  // Shows `value` (cut to the box's range) without emitting edited().
  void set_value(double value);

 signals:
  // The user changed the value.
  void edited(double value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void show_value();

  double value_ = 0;
};

}  // namespace velmo::settle
