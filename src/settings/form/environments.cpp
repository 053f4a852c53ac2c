/*
 * Builds the settings window and carries text between its widgets and SettingsForm, which holds
 * the rules. Typing goes into the form through textChanged, choosing a row changes the form and
 * then refills the widgets through show_form(), and leaving a box or closing the window makes the
 * form write.
 */
#include "settings/form/environments.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "common/ui/input_guard.h"
#include "common/ui/korean_input.h"

namespace velmo {
namespace {

void centre_on_screen(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = w->frameGeometry().size();
  w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void korean_box(QLineEdit* box) { keep_korean_input(box); }

}  // namespace

environments::environments(const QString& cuser, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), form_(cuser) {
  setObjectName("environments");
  setWindowTitle(QStringLiteral("환경설정"));

  groups_ = new QListWidget;
  groups_->setObjectName("groups");
  groups_->addItems(SettingsForm::group_names());
  groups_->setFixedWidth(130);
  explanation_ = new QLabel;
  explanation_->setObjectName("explanation");
  explanation_->setWordWrap(true);
  entries_ = new QListWidget;
  entries_->setObjectName("entries");
  entries_->setFixedWidth(130);
  // The boxes keep their place when the modem group hides the entry list.
  QSizePolicy keep = entries_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  entries_->setSizePolicy(keep);
  value_ = new QLineEdit;
  value_->setObjectName("value");
  second_ = new QLineEdit;
  second_->setObjectName("second");
  korean_box(value_);
  korean_box(second_);
  // The boxes keep to what config.ini's readers take in (show_form sets the
  // widths of the chosen entry).
  guard_box(value_, TextRule{});
  guard_box(second_, TextRule{});
  value_->installEventFilter(this);
  second_->installEventFilter(this);

  auto* boxes = new QVBoxLayout;
  boxes->addWidget(value_);
  boxes->addWidget(second_);
  boxes->addStretch();
  auto* lower = new QHBoxLayout;
  lower->addWidget(entries_);
  lower->addLayout(boxes, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(explanation_);
  right->addLayout(lower, 1);
  auto* top = new QHBoxLayout(this);
  top->addWidget(groups_);
  top->addLayout(right, 1);
  resize(520, 260);

  connect(value_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    form_.set_value(t);
    // The two address parts share one limit, so typing in either box changes how much the other
    // may hold.
    set_guard_width(second_, form_.second_limit());
  });
  connect(second_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (filling_) return;
    form_.set_second(t);
    set_guard_width(value_, form_.value_limit());
  });
  connect(groups_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    // The row is cast straight to Group, so group_names() must list the groups in the order of the
    // enum.
    form_.choose_group(SettingsForm::Group(row));
    show_form();
  });
  connect(entries_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0) return;
    form_.choose_entry(row);
    show_form();
  });

  // A new form holds no texts yet; choosing the group reads the first shop entry before the
  // widgets are filled.
  form_.choose_group(SettingsForm::Group::shop);
  show_form();
  centre_on_screen(this);
}

void environments::show_form() {
  // While this is set the change handlers return at once. Without it, setting the rows and texts
  // below would count as the user's choices and typing, and would call back into the form.
  filling_ = true;
  groups_->setCurrentRow(int(form_.group()));
  explanation_->setText(form_.explanation());
  const QStringList names = SettingsForm::entry_names(form_.group());
  // The list is rebuilt only when its captions differ. This method also runs inside the list's own
  // currentRowChanged signal, where clearing it would delete the item just chosen.
  bool same = entries_->count() == names.size();
  for (int i = 0; same && i < names.size(); ++i) same = entries_->item(i)->text() == names[i];
  if (!same) {
    entries_->clear();
    entries_->addItems(names);
  }
  entries_->setCurrentRow(form_.entry());
  entries_->setVisible(form_.entries_shown());
  // The chosen entry's widths before its values go in.
  set_guard_width(value_, 0);
  set_guard_width(second_, 0);
  value_->setText(form_.value());
  value_->setVisible(form_.value_shown());
  second_->setText(form_.second());
  set_guard_width(value_, form_.value_limit());
  set_guard_width(second_, form_.second_limit());
  second_->setVisible(form_.second_shown());
  filling_ = false;
}

void environments::closeEvent(QCloseEvent* event) {
  if (value_->hasFocus()) form_.leave_value();
  if (second_->hasFocus()) form_.leave_second();
  QWidget::closeEvent(event);
}

// A click on either list moves the focus before the row changes, so the box is still written under
// the old entry. FocusOut also comes when the whole window loses activation, which writes too. The
// event is only observed and goes on to the box.
bool environments::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == value_) form_.leave_value();
    if (watched == second_) form_.leave_second();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velmo
