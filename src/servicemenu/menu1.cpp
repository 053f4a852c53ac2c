/*
 * Editor window for the course table: category buttons, a box for the category's name, and a grid
 * on the cursor that CourseMenu works on. Button clicks go to CourseMenu, whose changes then reach
 * the screen through a refresh of the grid. digit_ is the category the name box belongs to; it is
 * set by a category button and by moving to another row, and write_name saves under it. Errors
 * from the table go through report.
 */
#include "servicemenu/menu1.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QVBoxLayout>

#include "frontdesk/cursorgrid.h"
#include "common/ui/input_guard.h"
#include "common/ui/message.h"
#include "shell/errors.h"
#include "frontdesk/rowtext.h"
#include "servicemenu/category_buttons.h"
#include "settings/settings.h"

namespace velmo {
namespace {

QPushButton* picture_button(QWidget* parent, const char* name, const QString& glyph,
                            const QString& tip) {
  auto* b = new QPushButton(glyph, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setFixedSize(52, 34);
  // Taking no focus, the button leaves it in the grid or the name box when clicked.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

// The window deletes itself when closed, so it must be created with new and not be used after
// closing. The cursor is only borrowed and has to outlive it.
menu1::menu1(xbase::Cursor& menulist, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      menu_(menulist) {
  setObjectName(QStringLiteral("menu1"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("코스(메뉴)등록"));
  setFont(QFont(QStringLiteral("NanumGothic"), 10));

  auto* root = new QVBoxLayout(this);
  root->addLayout(make_category_buttons(this, buttons_, 90, [this](int d) { category(d); }));

  auto* bar = new QHBoxLayout;
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("category_name"));
  // The category's name as config.ini keeps it: at most 24 bytes.
  guard_box(name_, TextRule{settings::longest::course_category, true});
  bar->addWidget(name_, 1);
  auto* add_cat = picture_button(this, "add_category", QStringLiteral("+분류"), QStringLiteral("분류 추가"));
  auto* add_grp = picture_button(this, "add_group", QStringLiteral("+그룹"), QStringLiteral("그룹 추가"));
  auto* add_itm = picture_button(this, "add_item", QStringLiteral("+항목"), QStringLiteral("항목 추가"));
  auto* del = picture_button(this, "delete", QStringLiteral("✖"), QStringLiteral("주문 메뉴를 삭제합니다"));
  for (auto* b : {add_cat, add_grp, add_itm, del}) bar->addWidget(b);
  root->addLayout(bar);

  // The column order matters: the cell_written handler below counts on the three code fields being
  // columns 0 to 2.
  grid_ = new CursorGrid(&menu_.cursor(),
                         {{QStringLiteral("Sort"), "sort", GridColumn::text, true, 44},
                          {QStringLiteral("Code1"), "code1", GridColumn::text, true, 52},
                          {QStringLiteral("Code2"), "code2", GridColumn::text, true, 52},
                          {QStringLiteral("코스(메뉴)명"), "menu", GridColumn::text, true, 190, nullptr, false, true},
                          {QStringLiteral("요금"), "price", GridColumn::amount, true, 90, &kPriceShift},
                          {QStringLiteral("보너스%"), "point", GridColumn::number, true, 62, &kPointShift},
                          {QStringLiteral("소요(분)"), "time", GridColumn::number, true, 66, &kTimeShift}},
                         this);
  grid_->horizontalHeader()->setStretchLastSection(true);
  root->addWidget(grid_, 1);

  connect(name_, &QLineEdit::editingFinished, this, &menu1::write_name);
  connect(add_cat, &QPushButton::clicked, this, &menu1::add_category);
  connect(add_grp, &QPushButton::clicked, this, &menu1::add_group);
  connect(add_itm, &QPushButton::clicked, this, &menu1::add_item);
  connect(del, &QPushButton::clicked, this, &menu1::delete_course);
  connect(grid_, &CursorGrid::row_changed, this, &menu1::follow_row);
  connect(grid_, &CursorGrid::cell_written, this, [this](int col) {
    if (col <= 2) grid_->refresh();  // a new code moves the row
  });

  report(menu_.open());
  // The column widths add up to 556; 60 more leaves room for the frame and scroll bar.
  resize(44 + 52 + 52 + 190 + 90 + 62 + 66 + 60, 520);
  if (QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
  // Comes last, because it uses the buttons, the name box and the grid, and the table must already
  // be opened.
  category(0);
}

// Does nothing for an ok status, so callers can pass on every result unchecked.
void menu1::report(const xbase::Status& st) {
  if (st.ok()) return;
  tell(QStringLiteral("자료를 처리하지 못했습니다.\n%1 (menu1)").arg(QString::fromStdString(errors::user_message(st))),
       brand::orvane, Icon::critical, 0, this);
}

// digit_ and the name box change even when the category has no course, so an empty category can
// still be named.
void menu1::category(int digit) {
  digit_ = digit;
  name_->setText(category_name(buttons_[size_t(digit)]));
  report(menu_.go_category(digit));
  grid_->refresh();
  // Past the end of the table there is no course to show as selected.
  if (!menu_.has_course()) grid_->clearSelection();
  // A button (category, add, delete) first writes what an open cell holds.
  commit_edits_before_buttons(this);
}

// Keeps the name box in step with the grid's row. Without a course, or with a sort that is no
// digit, the last category stays.
void menu1::follow_row() {
  const int d = menu_.current_sort();
  if (d < 0) return;
  digit_ = d;
  name_->setText(category_name(buttons_[size_t(d)]));
}

// Runs when editing of the box ends. The trimmed name is saved and the button's caption follows at
// once; digit_ must still be the category whose name was typed.
void menu1::write_name() {
  const QString name = name_->text().trimmed();
  settings::set_course_category(digit_, name);
  set_category_caption(buttons_[size_t(digit_)], name);
}

// At a limit or after an error nothing was added, and the window stays as it is. Otherwise the
// grid is refreshed first, then the name box follows the new course, which may be in a new
// category.
void menu1::after_add(bool added) {
  if (!added) return;
  grid_->refresh();
  follow_row();
  grid_->setFocus();
}

void menu1::add_category() {
  // Stays false if the call fails, so after an error message after_add does nothing.
  bool added = false;
  report(menu_.add_category(&added));
  after_add(added);
}

void menu1::add_group() {
  bool added = false;
  report(menu_.add_group(&added));
  after_add(added);
}

void menu1::add_item() {
  bool added = false;
  report(menu_.add_item(&added));
  after_add(added);
}

void menu1::delete_course() {
  if (!menu_.has_course()) return;
  // The question names the course, read before the deletion moves the cursor to another row.
  if (!confirm(menu_.current().menu + QStringLiteral("항목을 삭제할까요?"), brand::orvane,
               Icon::question, this))
    return;
  report(menu_.delete_current());
  // Shows the neighbouring course on which delete_current left the cursor.
  grid_->refresh();
  grid_->setFocus();
}

}  // namespace velmo
