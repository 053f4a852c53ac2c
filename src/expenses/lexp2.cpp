/*
 * Shows the expense plan in an editable grid, copies its rows into the daily ledger and can write
 * a whole year's plan anew from the base items. Everything acts on the shared exppmoney cursor,
 * which must be open before the window is built. The date picker sets date_text_, and that text
 * positions the plan, goes with copied rows and supplies the year for a rebuild. After a change to
 * the table the code announces it first and then refreshes the grid.
 */
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/dates.h"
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

lexp2::lexp2(QWidget* parent) : ExpenseTreeUser(QStringLiteral("exp2"), parent) {
  setWindowFlags(Qt::Window);
  setWindowTitle(QStringLiteral("경비지출계획"));
  const ExpenseContext& cx = expense_context();
  expense::watch_views(this);
  grid_ = new expense::ExpenseGrid(new CursorModel(*expense_views().exppmoney, expense::ledger_columns(true)), this);
  grid_->set_amount_column(3, expense::kMoneyBelow);
  // A double-click copies the row into the ledger; cells are edited on F2.
  grid_->setEditTriggers(kEditOnF2);
  date_ = expense::date_picker(this);
  auto* select = new QPushButton(QStringLiteral("<< 선택"), this);
  auto* del = new QPushButton(QStringLiteral("삭제"), this);
  del->setToolTip(QStringLiteral("해당 메뉴를 삭제합니다"));
  auto* copy = new QPushButton(QStringLiteral("복사"), this);
  copy->setToolTip(QStringLiteral("같은 메뉴를 하나 더 만듭니다"));
  auto* rebuild = new QPushButton(QStringLiteral("새로작성"), this);
  make_category_choice();
  companion_ = new QComboBox(this);
  companion_->addItem(QStringLiteral("기초자료"));
  companion_->setCurrentIndex(0);
  auto* dots = new QPushButton(QStringLiteral("..."), this);
  dots->setFixedWidth(32);
  auto* top = new QHBoxLayout;
  top->addWidget(select);
  top->addWidget(date_);
  top->addWidget(del);
  top->addWidget(copy);
  top->addWidget(rebuild);
  top->addStretch();
  top->addWidget(all_);
  top->addWidget(by_item_);
  top->addWidget(tree_button_);
  top->addWidget(companion_);
  top->addWidget(dots);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_);
  resize(760, 440);

  connect(select, &QPushButton::clicked, this, &lexp2::select);
  // The column that the signal carries is ignored, so a double-click anywhere in a row copies it.
  connect(grid_, &expense::ExpenseGrid::cell_double_clicked, this, [this] { this->select(); });
  connect(del, &QPushButton::clicked, this, &lexp2::delete_row);
  connect(copy, &QPushButton::clicked, this, &lexp2::copy_row);
  connect(rebuild, &QPushButton::clicked, this, &lexp2::rebuild);
  connect(dots, &QPushButton::clicked, this, [] { open_daily_expense(); });
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    if (!setting_) date_changed();
  });

  // A button first writes what an open cell holds.
  commit_edits_before_buttons(this);
  keep_window_place(this, cx.cuser, QStringLiteral("lexp2"));
  // Runs after the grid and cursor are in place, because it ends in date_changed(), which uses
  // both.
  set_date(cx.today());
  // The option is the second digit; closeEvent() writes a fixed "1" in front of it.
  const int o = settings::choice_digit(settings::lexp2(cx.cuser), 2);
  expense::check_option(o, all_, by_item_);
  tree_button_->setVisible(o == 2);
}

lexp2::~lexp2() = default;

// Blocks the picker's own signal and then calls date_changed() itself, so plan and grid are
// brought up to date once, whether or not the date differs.
void lexp2::set_date(const QDate& d) {
  setting_ = true;
  date_->setDate(d);
  setting_ = false;
  date_changed();
}

// date_text_ must begin with a four-digit year, as rebuild() cuts the year from its first four
// characters.
void lexp2::date_changed() {
  date_text_ = velmo::date_text(date_->date());
  expense::goto_date(*expense_views().exppmoney, date_text_);
  grid_->refresh();
  grid_->setFocus();
}

void lexp2::delete_row() {
  expense::delete_current_row(*expense_views().exppmoney, grid_, this, "lexp2.delete", __LINE__);
}

// Source and target are the same plan cursor. A false result means no row to show, so the grid is
// left untouched.
void lexp2::copy_row() {
  xbase::Cursor& c = *expense_views().exppmoney;
  if (!expense::copy_row(c, c, date_text_)) return;
  expense::table_changed(c);
  grid_->refresh();
  grid_->setFocus();
}

// Here the plan is the source and the ledger, handed in by select_into_daily(), the target. The
// date also comes from there and not from this window's picker.
void lexp2::select() {
  expense::select_into_daily([](xbase::Cursor& ledger, const QString& date) {
    return expense::copy_row(*expense_views().exppmoney, ledger, date);
  });
}

// A date text starting with 2025 rebuilds the plan of 2025. The question comes before any change
// because the year's existing plan is given up.
void lexp2::rebuild() {
  const QString year = date_text_.left(4);
  if (!confirm(year + QStringLiteral("년도 계획자료를 모두 지우고\n기초자료를 사용하여 다시 작성합니다."), brand::krin,
               Icon::question, this))
    return;
  // A failure is reported but does not end the method: the grid is refreshed either way and shows
  // what the table then holds.
  expense::report(expense::rebuild_plan(*expense_views().expmoney, *expense_views().exppmoney, year.toInt()),
                  "lexp2.rebuild", __LINE__);
  expense::table_changed(*expense_views().exppmoney);
  grid_->refresh();
  grid_->setFocus();
}

xbase::Cursor& lexp2::tree_view() { return *expense_views().exppmoney; }

// Narrows the plan itself to the category, where the base window just follows the cursor.
void lexp2::tree_clicked() { expense::narrow_to_tree_category(*expense_views().exppmoney, grid_); }

// Option 2 is stored as "12". The "exp2" tag has to be the one given to ExpenseTreeUser.
void lexp2::closeEvent(QCloseEvent* e) {
  settings::set_lexp2(expense_context().cuser, QStringLiteral("1") + QString::number(expense::option_digit(all_, by_item_)));
  lexpt::release_for(QStringLiteral("exp2"));
  QWidget::closeEvent(e);
}

}  // namespace velmo
