/*
 * Builds and runs the edit window of one customer, whose fields are read and written through
 * record_. The constructor opens the record, lays out the boxes, fills them and then sets the
 * window's place. After that control comes through Qt signals and events: a box that is left goes
 * through leave_box() to record_, the birthday goes there directly, and refused writes go to
 * report_store_failure(). The postal lookup starts from a button, a double-click or the focus,
 * after pending edits are written. Closing writes what is still modified and then hands the
 * customer over at most once.
 */
#include "customers/member1.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "common/ui/window_place.h"
#include "common/ui/input_guard.h"
#include "common/ui/korean_input.h"
#include "customers/store_failure.h"

namespace velmo {

namespace {

using Box = CustomerRecord::Box;

constexpr char kPostalTip[] = "DoubleClick: DDD,우편번호 찾기";

// Widths in characters the boxes are drawn for (the fields' byte widths).
int box_chars(Box b) {
  switch (b) {
    case Box::name: return 10;
    case Box::ddd: return 4;
    case Box::tel: return 12;
    case Box::mobile: return 13;
    case Box::mail: return 30;
    case Box::post: return 7;
    case Box::adress1:
    case Box::adress2:
    case Box::note: return 50;
  }
  return 10;
}

bool korean_input(Box b) {
  return b == Box::name || b == Box::adress1 || b == Box::adress2 || b == Box::note;
}

}  // namespace

member1::member1(xbase::Cursor& member1_cursor, xbase::Cursor& tel, QString cuser, Links links,
                 settings::ConfigRows& rows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      record_(member1_cursor, tel),
      cuser_(std::move(cuser)),
      links_(std::move(links)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("member1"));
  // Must come before build(), which asks record_ whether there is a customer and locks the boxes
  // if not. The status is only kept here and reported at the end, once the window has its boxes
  // and its place.
  const xbase::Status opened = record_.open();
  build();
  setWindowTitle(record_.caption());
  show_values();
  adjustSize();
  // Room for a whole address line.
  resize(std::max(width(), fontMetrics().averageCharWidth() * 50 + 120), height());
  keep_window_place(this, cuser_, QStringLiteral("member1"), true, rows);
  report_store_failure(opened, "member1.open", this);
}

void member1::build() {
  auto* lay = new QGridLayout(this);
  const QFontMetrics fm = fontMetrics();
  auto make = [&](Box b, const char* object_name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(object_name));
    // The minimum is capped at 30 characters so that the long fields do not force a wide window.
    // With an average character width of 7 pixels the name box gets 10 * 7 + 8 = 78, and the note
    // box, 50 characters long, gets 30 * 7 + 8 = 218.
    e->setMinimumWidth(fm.averageCharWidth() * std::min(box_chars(b), 30) + 8);
    if (korean_input(b)) keep_korean_input(e);
    // What the box shows is what its field keeps: a name never begins with
    // blanks, nothing goes over the field's width.
    guard_box(e, field_rule(record_.table_of(b), CustomerRecord::field_of(b), b == Box::name));
    boxes_[b] = e;
    // Qt emits this on Enter as well as on leaving the box, so a field can be written while the
    // focus stays in it.
    connect(e, &QLineEdit::editingFinished, this, [this, b] { leave_box(b); });
    return e;
  };

  QLineEdit* name = make(Box::name, "name");
  QLineEdit* ddd = make(Box::ddd, "ddd");
  QLineEdit* tel = make(Box::tel, "tel");
  QLineEdit* mobile = make(Box::mobile, "mobile");
  QLineEdit* mail = make(Box::mail, "mail");
  QLineEdit* post = make(Box::post, "post");
  QLineEdit* adress1 = make(Box::adress1, "adress1");
  QLineEdit* adress2 = make(Box::adress2, "adress2");
  QLineEdit* note = make(Box::note, "note");
  ddd->setFixedWidth(fm.horizontalAdvance(QStringLiteral("00000")) + 14);
  post->setFixedWidth(fm.horizontalAdvance(QStringLiteral("0000000")) + 14);
  // Reached by a click, not by Tab.
  ddd->setFocusPolicy(Qt::ClickFocus);
  adress1->setFocusPolicy(Qt::ClickFocus);
  ddd->setToolTip(QString::fromUtf8(kPostalTip));
  post->setToolTip(QString::fromUtf8(kPostalTip));
  // Installed only after make() has put the boxes into boxes_: eventFilter() looks them up with
  // at(), which throws for a missing key.
  for (QLineEdit* e : {ddd, post, adress1}) e->installEventFilter(this);

  int r = 0;
  // Name and gender.
  lay->addWidget(name, r, 1);
  auto* genders = new QHBoxLayout;
  male_ = new QRadioButton(QStringLiteral("남"), this);
  female_ = new QRadioButton(QStringLiteral("여"), this);
  female_->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(male_);
  group->addButton(female_);
  genders->addWidget(male_);
  genders->addWidget(female_);
  genders->addStretch(1);
  lay->addLayout(genders, r, 2, 1, 2);
  ++r;
  // Telephone: area code and number, and the telephone picture button.
  auto* phone_row = new QHBoxLayout;
  phone_row->addWidget(ddd);
  phone_row->addWidget(tel, 1);
  auto* phone = new QPushButton(this);
  phone->setObjectName(QStringLiteral("phone"));
  phone->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
  phone->setToolTip(QStringLiteral("전화번호,E-Mail및인터넷주소 List를 열고 전화를 겁니다."));
  phone->setFocusPolicy(Qt::NoFocus);
  phone_row->addWidget(phone);
  lay->addLayout(phone_row, r, 1, 1, 3);
  ++r;
  lay->addWidget(new QLabel(QStringLiteral("H.P"), this), r, 0);
  lay->addWidget(mobile, r, 1);
  ++r;
  lay->addWidget(new QLabel(QStringLiteral("Email"), this), r, 0);
  lay->addWidget(mail, r, 1, 1, 3);
  ++r;
  lay->addWidget(new QLabel(QStringLiteral("주소"), this), r, 0);
  auto* post_row = new QHBoxLayout;
  post_row->addWidget(post);
  auto* lookup = new QPushButton(QStringLiteral("..."), this);
  lookup->setObjectName(QStringLiteral("lookup"));
  lookup->setFixedWidth(fm.horizontalAdvance(QStringLiteral("....")) + 16);
  post_row->addWidget(lookup);
  post_row->addWidget(adress1, 1);
  lay->addLayout(post_row, r, 1, 1, 3);
  ++r;
  lay->addWidget(adress2, r, 1, 1, 3);
  ++r;
  lay->addWidget(new QLabel(QStringLiteral("비고"), this), r, 0);
  lay->addWidget(note, r, 1, 1, 3);
  ++r;
  lay->addWidget(new QLabel(QStringLiteral("생일"), this), r, 0);
  birthday_ = new DateBox(this);
  birthday_->setObjectName(QStringLiteral("birthday"));
  lay->addWidget(birthday_, r, 1);
  lay->setColumnStretch(3, 1);

  connect(lookup, &QPushButton::clicked, this, &member1::open_postal_lookup);
  connect(birthday_, &DateBox::date_edited, this, [this](const QDate& d) {
    report_store_failure(record_.set_birthday(d), "member1.birthday", this);
  });

  // Without a customer there is nothing to edit.
  const bool editable = record_.has_customer();
  // Decided once while building; show_values() and refresh_address() change the texts but not this
  // state.
  for (auto& [b, e] : boxes_) e->setReadOnly(!editable);
  birthday_->setEnabled(editable);
  lookup->setEnabled(editable);
}

void member1::show_values() {
  for (auto& [b, e] : boxes_) {
    // setText() does not emit editingFinished, so filling a box writes nothing back. The cleared
    // flag tells open_postal_lookup() and closeEvent() that the box holds no pending entry.
    e->setText(record_.value(b));
    e->setModified(false);
  }
  // Only the user's changes write the birthday, not showing it.
  birthday_->set_date(record_.birthday());
}

void member1::leave_box(Box b) {
  if (!record_.has_customer()) return;
  QLineEdit* e = boxes_.at(b);
  // Cleared before the write and whatever its result: a refused entry stays visible in its box,
  // but open_postal_lookup() and closeEvent() do not try it again unless the user changes it.
  e->setModified(false);
  report_store_failure(record_.write(b, e->text()), "member1.write", this);
}

xbase::Status member1::set_address(const QString& post, const QString& ddd, const QString& adress1) {
  const xbase::Status st = record_.set_address(post, ddd, adress1);
  // Runs after a failure too, so the boxes show what the record holds and not the values that were
  // passed in.
  refresh_address();
  report_store_failure(st, "member1.set_address", this);
  return st;
}

// leave_box() writes a box's text whether it was modified or not. A box still showing the old code
// would therefore put it back over the looked-up one as soon as it is left, which is why all three
// are reread.
void member1::refresh_address() {
  for (Box b : {Box::ddd, Box::post, Box::adress1}) {
    boxes_.at(b)->setText(record_.value(b));
    boxes_.at(b)->setModified(false);
  }
}

void member1::open_postal_lookup() {
  if (!record_.has_customer()) return;
  // What was typed so far counts before the lookup writes its part.
  for (auto& [b, e] : boxes_)
    if (e->isModified()) leave_box(b);
  // The link may be empty; then the call has only written the pending entries.
  if (links_.open_postal_lookup) links_.open_postal_lookup(this);
}

bool member1::eventFilter(QObject* o, QEvent* e) {
  // What the tool tip of the two code boxes promises.
  if (e->type() == QEvent::MouseButtonDblClick && (o == boxes_.at(Box::ddd) || o == boxes_.at(Box::post))) {
    // Queued, so the lookup opens after the mouse event has been dealt with. With this window as
    // the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { open_postal_lookup(); });
    // The box does not get the double-click, which would otherwise select a word in it.
    return true;
  }
  if (e->type() == QEvent::FocusIn && record_.has_customer()) {
    // The user moving into one of the three boxes, not the window coming
    // back to the front (that would open the lookup again as it closes).
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason &&
        CustomerRecord::postal_lookup_due(boxes_.at(Box::ddd)->text(), boxes_.at(Box::post)->text(),
                                          boxes_.at(Box::adress1)->text())) {
      // Queued as well, and here the event is passed on below, so the box finishes taking the
      // focus before the lookup opens.
      QTimer::singleShot(0, this, [this] { open_postal_lookup(); });
    }
  }
  return QWidget::eventFilter(o, e);
}

void member1::closeEvent(QCloseEvent* e) {
  // A box being left by the closing still counts.
  for (auto& [b, box] : boxes_)
    if (box->isModified()) leave_box(b);
  QWidget::closeEvent(e);
  // A close that was refused hands nothing over, and the window stays usable. The flag is set
  // before the call, so a second close event, even one caused by hand_off itself, does not hand
  // the customer over again.
  if (!e->isAccepted() || handed_off_) return;
  handed_off_ = true;
  if (links_.hand_off) links_.hand_off(record_.id1(), record_.id2());
}

}  // namespace velmo
