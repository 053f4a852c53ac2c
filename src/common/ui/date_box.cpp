/*
 * A text box and a calendar button that share one value, date_. Typed text goes through read()
 * when editing finishes, while a calendar click brings a finished QDate; both end in set_date(),
 * which stores the date and rewrites the text from it. date_edited goes out only when the new date
 * differs from the held one, and only after date_ has been updated.
 */
#include "common/ui/date_box.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

#include "common/dates.h"
#include "common/ui/input_guard.h"

namespace velmo {

DateBox::DateBox(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("date_text"));
  edit_->setPlaceholderText(QStringLiteral("yyyy.mm.dd"));
  guard_box(edit_, TextRule{10, true});
  edit_->setFixedWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00")) + 16);
  pick_ = new QToolButton(this);
  pick_->setObjectName(QStringLiteral("calendar"));
  pick_->setText(QStringLiteral("▼"));
  pick_->setToolTip(QStringLiteral("달력에서 고르기"));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  lay->addWidget(edit_);
  lay->addWidget(pick_);
  lay->addStretch(1);
  setFocusProxy(edit_);
  connect(edit_, &QLineEdit::editingFinished, this, &DateBox::leave);
  connect(pick_, &QToolButton::clicked, this, &DateBox::pick);
}

bool DateBox::read(const QString& text, QDate* date) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    *date = QDate();
    return true;
  }
  // Both separators are optional and the month takes two digits when it can, so 1985111 reads as
  // 1985, 11, 1.
  static const QRegularExpression form(QStringLiteral("^(\\d{4})[.\\-/]?(\\d{1,2})[.\\-/]?(\\d{1,2})$"));
  const QRegularExpressionMatch m = form.match(t);
  if (!m.hasMatch()) return false;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // QDate does not roll 1985.02.30 over into March, it becomes invalid. On a false return *date is
  // left untouched.
  if (!d.isValid()) return false;
  *date = d;
  return true;
}

void DateBox::set_date(const QDate& date) {
  date_ = date.isValid() ? date : QDate();
  edit_->setText(date_.isValid() ? date_text(date_) : QString());
  edit_->setModified(false);
}

void DateBox::leave() {
  QDate d;
  if (!read(edit_->text(), &d)) {
    InputNotices::instance().tell(edit_, QStringLiteral("없는 날짜입니다: %1").arg(edit_->text().trimmed()));
    set_date(date_);  // back to the date the box held
    return;
  }
  // Compared before set_date() overwrites date_. Two invalid dates are equal, so leaving an empty
  // box empty reports nothing.
  const bool changed = d != date_;
  set_date(d);
  if (changed) emit date_edited(date_);
}

void DateBox::pick() {
  auto* cal = new QCalendarWidget(this);
  cal->setWindowFlags(Qt::Popup);
  // Each press of the button makes a new calendar, and closing it by a click inside or outside
  // frees it.
  cal->setAttribute(Qt::WA_DeleteOnClose);
  cal->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
  connect(cal, &QCalendarWidget::clicked, this, [this, cal](const QDate& d) {
    cal->close();
    const bool changed = d != date_;
    set_date(d);
    if (changed) emit date_edited(date_);
  });
  cal->move(edit_->mapToGlobal(QPoint(0, edit_->height())));
  cal->show();
}

}  // namespace velmo
