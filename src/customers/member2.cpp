/*
 * Lists the designers in a grid beside the profile boxes of the current one, and passes a picked
 * designer to the desk. A row change runs show_row(), which has profiles_ follow the shared cursor
 * c_ and refills the boxes; leaving a box runs write_box(), which stores into the row followed
 * last. pick() reads the row of c_ and uses mode_ to decide where the designer goes. The desk is
 * asked for again at each pick and may be absent.
 */
#include "customers/member2.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "customers/store_failure.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/rowtext.h"
#include "settings/settings.h"

namespace velmo {

member2::member2(QString mode, xbase::Cursor& designers, QString cuser,
                 std::function<DesignerDesk*()> desk, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      mode_(std::move(mode)), c_(designers), profiles_(designers), cuser_(std::move(cuser)),
      desk_(std::move(desk)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Designer"));
  setObjectName(QStringLiteral("member2"));
  setFont(QFont(QStringLiteral("NanumGothic"), 10));

  // Opened before the grid is built on the same cursor, so the grid starts with the unfiltered
  // list in stored order. The status is reported at the end of the constructor.
  const xbase::Status opened = profiles_.open();
  grid_ = new CursorGrid(&c_, {{QStringLiteral("성명"), "name", GridColumn::text, true, 120, nullptr, false, true}}, this);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setMinimumWidth(140);

  auto* lay = new QGridLayout(this);
  lay->addWidget(grid_, 0, 0, 9, 1);
  auto* head = new QLabel(QStringLiteral("Profile"), this);
  QFont f = head->font();
  f.setBold(true);
  head->setFont(f);
  lay->addWidget(head, 0, 1, 1, 2);
  const char* labels[] = {"직책", "전공", "경력", "", ""};
  const int widths[] = {20, 20, 40, 40, 40};
  for (int i = 0; i < 5; ++i) {
    lay->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), i + 1, 1);
    auto* b = new QLineEdit(this);
    b->setMinimumWidth(widths[i] * 7);
    // The loop index doubles as the enum value: Box runs from note1 = 0 to note5 = 4, with photo =
    // 5, so i = 2 is note3. DesignerProfile::notes uses the same index. A change in the order of
    // Box would send entries to the wrong fields.
    guard_box(b, field_rule(c_.table(), DesignerProfiles::field_of(DesignerProfiles::Box(i))));
    boxes_[size_t(i)] = b;
    lay->addWidget(b, i + 1, 2);
    connect(b, &QLineEdit::editingFinished, this, [this, i] { write_box(i); });
  }
  photo_ = new QLineEdit(this);
  photo_->setPlaceholderText(QStringLiteral("사진 파일 (image 폴더)"));
  guard_box(photo_, field_rule(c_.table(), DesignerProfiles::field_of(DesignerProfiles::Box::photo), true));
  lay->addWidget(photo_, 6, 2);
  // 5 is the value of Box::photo, the first index write_box() does not look up in boxes_.
  connect(photo_, &QLineEdit::editingFinished, this, [this] { write_box(5); });

  auto* buttons = new QHBoxLayout;
  auto* back = new QPushButton(QStringLiteral("<<"), this);
  back->setObjectName(QStringLiteral("pick_close"));
  auto* photo_btn = new QPushButton(QStringLiteral("사진"), this);
  photo_btn->setObjectName(QStringLiteral("pick"));
  auto* add = new QPushButton(QStringLiteral("추가"), this);
  add->setObjectName(QStringLiteral("add"));
  buttons->addWidget(back);
  buttons->addWidget(photo_btn);
  buttons->addWidget(add);
  buttons->addStretch();
  lay->addLayout(buttons, 7, 1, 1, 2);
  lay->setRowStretch(8, 1);
  connect(back, &QPushButton::clicked, this, &member2::pick_and_close);
  connect(photo_btn, &QPushButton::clicked, this, &member2::pick);
  connect(add, &QPushButton::clicked, this, &member2::add_designer);
  connect(grid_, &CursorGrid::row_changed, this, &member2::show_row);
  connect(grid_, &CursorGrid::cell_double_clicked, this, [this] { pick_and_close(); });
  // A double-click picks the designer: the name cell is edited on F2.
  grid_->setEditTriggers(kEditOnF2);
  // A name typed into the grid that the store refuses.
  connect(grid_->model_of(), &CursorModel::write_failed, this, [this](const QString& why) {
    const xbase::Status st = grid_->model_of()->last_status();
    report_store_failure(st.ok() ? xbase::Status(xbase::Code::io_error, why.toStdString()) : st, "member2.grid", this);
  });

  commit_edits_before_buttons(this);  // a button first writes what an open cell holds
  grid_->refresh();
  // Called directly, so the boxes are filled and locked or unlocked even if refresh() reports no
  // row change.
  show_row();
  resize(520, 300);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  grid_->setFocus();
  report_store_failure(opened, "member2.open", this);
}

void member2::show_row() {
  // Has to come first: profile() and has_designer() answer for the row followed last, and
  // write_box() will store into that same row.
  profiles_.follow();
  const DesignerProfile p = profiles_.profile();
  // Without a designer row there is nothing a box could be written to.
  const bool editable = profiles_.has_designer();
  for (size_t i = 0; i < 5; ++i) {
    // setText() does not emit editingFinished, so showing another designer writes nothing to the
    // table.
    boxes_[i]->setText(p.notes[i]);
    boxes_[i]->setReadOnly(!editable);
  }
  photo_->setText(p.photo);
  photo_->setReadOnly(!editable);
}

void member2::write_box(int i) {
  // The boxes are read-only without a designer but can still take the focus and be left, and that
  // must not end in a reported failure.
  if (!profiles_.has_designer()) return;
  QLineEdit* b = i < 5 ? boxes_[size_t(i)] : photo_;
  const auto box = DesignerProfiles::Box(i);
  // Runs each time a box is finished, changed or not; profiles_ compares with the stored field and
  // skips an entry that is the same.
  const xbase::Status st = profiles_.write(box, b->text());
  if (!st.ok()) {
    // The box shows what the row holds, not what was lost.
    b->setText(profiles_.value(box));
    report_store_failure(st, "member2.write", this);
  }
}

void member2::pick() {
  // Both an empty function and a null result mean there is no desk. Nothing is picked then, nor
  // when the cursor stands on no row.
  DesignerDesk* desk = desk_ ? desk_() : nullptr;
  if (!desk || !row::on_row(c_)) return;
  const DesignerProfile p = designer_profile(c_);
  if (mode_ == QLatin1String("work1")) {
    desk->set_line_designer(1, p.name);
  } else if (mode_ == QLatin1String("work2")) {
    desk->set_line_designer(2, p.name);
  } else {
    settings::set_designer(cuser_, p.name);
    desk->show_designer(p);
  }
}

void member2::pick_and_close() {
  pick();
  // Closes even when pick() found no desk or no row, so the button also serves to leave the
  // window.
  close();
}

void member2::add_designer() {
  const xbase::Status st = profiles_.add();
  // Stops before the grid and boxes are touched, so the designer shown before stays in view.
  if (!st.ok()) {
    report_store_failure(st, "member2.add_designer", this);
    return;
  }
  // The grid has to learn of the appended row before the boxes are emptied for it; the focus then
  // goes to the grid, where the name is entered.
  grid_->refresh();
  show_row();
  grid_->setFocus();
}

void member2::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    // Changes before the first activation do not count, otherwise the window could close while it
    // is still being opened.
    was_active_ = true;
  } else if (was_active_ && isVisible()) {
    // Closes by itself when the desk goes on elsewhere.
    QTimer::singleShot(0, this, [this] {
      // Asked again once the event is over, because the window may have become active again by
      // then.
      if (!isActiveWindow()) close();
    });
  }
}

}  // namespace velmo
