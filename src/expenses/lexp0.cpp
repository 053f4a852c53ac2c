/*
 * Shows the base expense items in a grid and copies the chosen one into the daily ledger. The
 * grid, the buttons and the category tree all act on the shared expmoney cursor, so the tables
 * have to be open before the window is built. Its schedule buttons and the ymd field of the
 * current row mirror each other: a click writes a pattern built from the date, and a move to
 * another row checks the button that fits its ymd.
 */
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ui/cell_editing.h"
#include "common/ui/message.h"
#include "common/ui/window_place.h"
#include "expenses/grid.h"
#include "expenses/ledger.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "expenses/window_common.h"
#include "settings/settings.h"
#include "shell/screens.h"

namespace velmo {

using expense::expense_views;
using expense::Schedule;

namespace {

std::vector<Column> base_columns() {
  return {
      {"exp1", QStringLiteral("주항목"), {}, true, {}, true},
      {"exp2", QStringLiteral("부항목"), {}, true, {}, true},
      {"money", QStringLiteral("금액"), QString::fromLatin1(expense::kMoneyPicture), true},
      {"exp3", QStringLiteral("세항목"), {}, true, {}, true},
      {"code1", QStringLiteral("코드"), {}, true},
      {"ymd", QStringLiteral("날짜"), {}, true},
  };
}

// Index of exp3 in base_columns(). Double-clicks on columns 0 to 3 copy the row, while those on
// code1 (4) and ymd (5) do nothing. Reordering the columns means changing this and the amount
// column set in the constructor.
constexpr int kDetailColumn = 3;

}  // namespace

lexp0::lexp0(QWidget* parent) : ExpenseTreeUser(QStringLiteral("exp0"), parent) {
  setWindowFlags(Qt::Window);
  setWindowTitle(QStringLiteral("기초자료"));
  const ExpenseContext& cx = expense_context();
  expense::watch_views(this);
  grid_ = new expense::ExpenseGrid(new CursorModel(*expense_views().expmoney, base_columns()), this);
  grid_->set_amount_column(2, expense::kMoneyBelow);
  // A double-click copies the row into the ledger; cells are edited on F2.
  grid_->setEditTriggers(kEditOnF2);
  date_ = expense::date_picker(this);
  auto* select = new QPushButton(QStringLiteral("<< 선택"), this);
  auto* del = expense::tool_button(QStringLiteral("삭제"), QStringLiteral("해당 메뉴를 삭제합니다"), this);
  auto* add = expense::tool_button(QStringLiteral("추가"), QStringLiteral("세항목을 추가합니다"), this);
  make_category_choice();
  schedule_ = new QButtonGroup(this);
  auto* schedule_row = new QHBoxLayout;
  const QStringList names{QStringLiteral("수시"), QStringLiteral("년"), QStringLiteral("월"), QStringLiteral("주")};
  // Ids run from 1 to 4 because they are cast straight to and from Schedule and also saved as a
  // digit. Id 0 is left free for "nothing checked".
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(names[i], this);
    schedule_->addButton(b, i + 1);
    schedule_row->addWidget(b);
  }
  auto* top = new QHBoxLayout;
  top->addWidget(select);
  top->addWidget(date_);
  top->addLayout(schedule_row);
  top->addWidget(add);
  top->addWidget(del);
  top->addStretch();
  top->addWidget(all_);
  top->addWidget(by_item_);
  top->addWidget(tree_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_);
  resize(760, 440);

  connect(select, &QPushButton::clicked, this, &lexp0::select);
  connect(grid_, &expense::ExpenseGrid::cell_double_clicked, this, [this](int column) {
    if (column <= kDetailColumn) this->select();
  });
  connect(grid_, &expense::ExpenseGrid::row_changed, this, &lexp0::follow_row);
  connect(del, &QToolButton::clicked, this, &lexp0::delete_row);
  connect(add, &QToolButton::clicked, this, &lexp0::add_row);
  connect(schedule_, &QButtonGroup::idClicked, this, [this](int id) { choose_schedule(Schedule(id)); });
  // Without the setting_ test, a date set from code would rewrite the ymd of the current row
  // through user_date().
  connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!setting_) user_date(d);
  });

  // A button first writes what an open cell holds.
  commit_edits_before_buttons(this);
  keep_window_place(this, cx.cuser, QStringLiteral("lexp0"));
  const QString saved = settings::lexp0(cx.cuser);
  const int o = settings::choice_digit(saved, 1);
  expense::check_option(o, all_, by_item_);
  const int s = settings::choice_digit(saved, 2);
  // setChecked() does not raise idClicked, so restoring the choice leaves the table alone. A saved
  // "23" gives o = 2, which shows the tree button, and s = 3, which checks 월.
  if (s >= 1 && s <= 4) schedule_->button(s)->setChecked(true);
  tree_button_->setVisible(o == 2);
  set_date(cx.today());
  expense_views().expmoney->first();
  grid_->refresh();
}

lexp0::~lexp0() = default;

QRadioButton* lexp0::schedule_button(Schedule s) const {
  return qobject_cast<QRadioButton*>(schedule_->button(int(s)));
}

// checkedId() is -1 when no button is checked; raising it to 0 keeps the saved choice to one
// character.
int lexp0::schedule_choice() const { return std::max(0, schedule_->checkedId()); }

void lexp0::set_date(const QDate& d) {
  setting_ = true;
  date_->setDate(d);
  setting_ = false;
  date_text_ = expense::base_date_text(d);
}

// Rewrites the current row for the new date when its schedule is 2, 3 or 4. With 수시 (1) or no
// choice (0) just date_text_ changes, ready for the next click.
void lexp0::user_date(const QDate& d) {
  date_text_ = expense::base_date_text(d);
  const int s = schedule_choice();
  if (s >= 2 && s <= 4) choose_schedule(Schedule(s));
}

// Stores the pattern for the schedule and date_text_ in the current row. Without a current record
// the button stays checked but nothing is written.
void lexp0::choose_schedule(Schedule s) {
  schedule_->button(int(s))->setChecked(true);
  xbase::Cursor& c = *expense_views().expmoney;
  if (c.eof() || c.recno() == 0) return;
  expense::report(c.set_text("ymd", expense::pattern_for(s, date_text_)), "lexp0.schedule", __LINE__);
  expense::table_changed(c);
  grid_->refresh();
}

// The reverse of choose_schedule(): ymd and id of the row decide the button. schedule_of() has to
// yield an id from 1 to 4, since the button is used without a null test.
void lexp0::follow_row() {
  xbase::Cursor& c = *expense_views().expmoney;
  if (c.eof() || c.recno() == 0) return;
  schedule_->button(int(expense::schedule_of(c.text("ymd"), int(c.number("id")))))->setChecked(true);
}

void lexp0::delete_row() {
  expense::delete_current_row(*expense_views().expmoney, grid_, this, "lexp0.delete", __LINE__);
}

// The new row takes its category from the tree's selected key, or gets an empty key when no tree
// is open. The row number is read after the refresh and is negative if the grid has no current
// row, in which case no editor opens.
void lexp0::add_row() {
  auto* tree = qobject_cast<lexpt*>(screens().oexpt.data());
  xbase::Cursor& c = *expense_views().expmoney;
  if (!expense::add_detail(c, tree ? tree->selected_key() : QString())) return;
  expense::table_changed(c);
  grid_->refresh();
  const int r = grid_->model_of()->current_row();
  if (r >= 0) {
    grid_->go_cell(r, kDetailColumn);
    grid_->setFocus();
    grid_->edit(grid_->model_of()->index(r, kDetailColumn));
  }
}

void lexp0::select() {
  expense::select_into_daily([](xbase::Cursor& ledger, const QString& date) {
    return expense::copy_category(*expense_views().expmoney, ledger, date);
  });
}

xbase::Cursor& lexp0::tree_view() { return *expense_views().expmoney; }

// Leaves the filter as it is and just brings the grid and the schedule button in line with the
// cursor.
void lexp0::tree_clicked() {
  grid_->refresh();
  follow_row();
  grid_->setFocus();
}

// The tag given to release_for() must match the one passed to ExpenseTreeUser in the constructor.
void lexp0::closeEvent(QCloseEvent* e) {
  const int o = expense::option_digit(all_, by_item_);
  settings::set_lexp0(expense_context().cuser, QString::number(o) + QString::number(schedule_choice()));
  lexpt::release_for(QStringLiteral("exp0"));
  QWidget::closeEvent(e);
}

}  // namespace velmo
