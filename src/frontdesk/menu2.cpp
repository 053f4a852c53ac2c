/*
 * Lists the courses of one category at a time and hands the one picked to the main screen as an
 * order. The current digit ties the parts together: category() sets it and builds the filter from
 * it, write_name() stores the name box under it, and select() checks the picked course against it.
 * Grid and filter share one cursor, so the grid's current row must be put on the cursor before
 * course fields are read. The list is read again when the window becomes active and when a picked
 * course turns out to be gone.
 */
#include "frontdesk/menu2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <QEvent>

#include "common/ui/input_guard.h"
#include "common/ui/message.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "frontdesk/shiftin.h"
#include "servicemenu/category_buttons.h"
#include "settings/settings.h"

namespace velmo {

menu2::menu2(hall1* desk)
    : QWidget(desk, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint),
      desk_(desk) {
  setObjectName(QStringLiteral("menu2"));
  // Closing destroys the window, so the next opening needs a new object and a pointer kept
  // elsewhere must notice the deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("코스(메뉴)선택"));
  setFont(desk->font());
  courses_.emplace(desk->tables().menulist.table_ptr());
  courses_->set_order("code");

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->addLayout(make_category_buttons(this, buttons_, 64, [this](int d) { category(d); }));
  auto* bar = new QHBoxLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("category_name"));
  // The category's name as config.ini keeps it: at most 24 bytes.
  guard_box(name_, TextRule{settings::longest::course_category, true});
  bar->addWidget(name_, 1);
  done_ = new QPushButton(QStringLiteral("✔"), this);
  done_->setObjectName(QStringLiteral("done"));
  done_->setToolTip(QStringLiteral("결재 작업을 마침니다"));
  done_->setFixedSize(44, 32);
  bar->addWidget(done_);
  root->addLayout(bar);

  // Column order matters: the click and Enter handlers below take index 3, counted from 0, as the
  // course name. A column inserted before it would move ordering to another cell.
  grid_ = new CursorGrid(&*courses_,
                         {{QStringLiteral("Sort"), "sort", GridColumn::text, true, 30, nullptr, true},
                          {QStringLiteral("Code1"), "code1", GridColumn::text, true, 30, nullptr, true},
                          {QStringLiteral("Code2"), "code2", GridColumn::text, true, 30, nullptr, true},
                          {QStringLiteral("코스(메뉴)명"), "menu", GridColumn::text, true, 190, nullptr, false, true},
                          {QStringLiteral("요금"), "price", GridColumn::amount, true, 90, &kPriceShift},
                          {QStringLiteral("보너스%"), "point", GridColumn::number, true, 50, &kPointShift, true},
                          {QStringLiteral("소요(분)"), "time", GridColumn::number, true, 66, &kTimeShift}},
                         this);
  // A click orders, so cells are edited on F2.
  grid_->setEditTriggers(kEditOnF2);
  grid_->horizontalHeader()->setStretchLastSection(true);
  root->addWidget(grid_, 1);
  connect(grid_, &CursorGrid::cell_clicked, this, [this](int col) {
    if (col == 3) select();
  });
  connect(grid_, &CursorGrid::enter_pressed, this, [this](int col) {
    if (col == 3) select();
  });
  connect(name_, &QLineEdit::editingFinished, this, &menu2::write_name);
  connect(done_, &QPushButton::clicked, this, [this] {
    if (menu3* h = desk_->history()) h->close();
    close();
  });
  desk->place_beside_lists(this, Lines::waiting);
  commit_edits_before_buttons(this);  // a button first writes what an open cell holds
  // Runs last because it uses the name box, the buttons and the grid, which must all exist by now.
  category(0);
}

// Takes 0 to 9, the index range of the button array. The digit becomes a one-character key, so 3
// shows the rows whose sort field is "3".
void menu2::category(int digit) {
  digit_ = digit;
  // Setting the text from code does not emit editingFinished, so showing a name does not write it
  // back to the settings.
  name_->setText(category_name(buttons_[size_t(digit)]));
  const std::string sort(1, char('0' + digit));
  // The key is captured by value because the filter goes on running after this call has returned.
  courses_->set_filter([sort](const xbase::RecordRef& r) { return r.raw("sort") == sort; });
  courses_->first();
  grid_->refresh();
}

// The course table as it stands now (the course menu editor or another
// workstation may have added or deleted courses), on the same course when
// it is still there.
void menu2::follow_courses() {
  // 0 stands for no current row; the list is then refreshed without looking for a place to return
  // to.
  const uint32_t current = row::on_row(*courses_) ? courses_->recno() : 0;
  grid_->refresh();
  if (current == 0) return;
  const int r = grid_->row_of(current);
  if (r >= 0) grid_->go_row(r);
}

void menu2::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Qt sends this event on losing activation too, so the second test limits the reading to the
  // window coming to the front.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) follow_courses();
}

// Runs on Enter and on loss of focus, so an unchanged name may be stored again. It writes under
// the current digit, so an edit has to be stored before category() changes it.
void menu2::write_name() {
  const QString name = name_->text().trimmed();
  settings::set_course_category(digit_, name);
  set_category_caption(buttons_[size_t(digit_)], name);
}

void menu2::select() {
  const int r = grid_->currentRow();
  if (r < 0) return;
  // Puts the cursor on the grid's current row; the checks and field reads below work on the
  // cursor, not on the grid.
  grid_->go_row(r);
  if (!row::on_row(*courses_)) return;
  // Read afresh: a course deleted since the list was shown is not sold.
  const std::string sort(1, char('0' + digit_));
  // A course moved to another category meanwhile is refused like a deleted one, as its sort no
  // longer matches the digit shown.
  if (!courses_->go(courses_->recno()).ok() || courses_->deleted() || courses_->text("sort") != sort) {
    follow_courses();
    tell(QStringLiteral("삭제된 코스입니다!!\n코스 목록을 다시 읽었습니다."), brand::orvane, Icon::information,
         2000, this);
    return;
  }
  Course c;
  c.menu = row::text(*courses_, "menu");
  c.price = row::number(*courses_, "price");
  c.point = row::number(*courses_, "point");
  c.time = row::number(*courses_, "time");
  desk_->order_course(c);
}

}  // namespace velmo
