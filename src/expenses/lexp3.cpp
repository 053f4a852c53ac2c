/*
 * Lists past expenses read-only and copies a chosen row into the daily ledger. The grid, the date
 * picker and the category tree share the expd1 cursor, which must be open before the window is
 * built. A new date or tree category changes what the grid shows, while select() writes to the
 * ledger alone.
 */
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/dates.h"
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

lexp3::lexp3(QWidget* parent) : ExpenseTreeUser(QStringLiteral("exp3"), parent) {
  setWindowFlags(Qt::Window);
  setWindowTitle(QStringLiteral("지난지출자료"));
  const ExpenseContext& cx = expense_context();
  expense::watch_views(this);
  grid_ = new expense::ExpenseGrid(new CursorModel(*expense_views().expd1, expense::ledger_columns(false)), this);
  // With no cell editor to open, the buttons need no step that first writes an open cell.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  date_ = expense::date_picker(this);
  auto* select = new QPushButton(QStringLiteral("<< 선택"), this);
  make_category_choice();
  auto* top = new QHBoxLayout;
  top->addWidget(select);
  top->addWidget(date_);
  top->addStretch();
  top->addWidget(all_);
  top->addWidget(by_item_);
  top->addWidget(tree_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_);
  resize(680, 420);

  connect(select, &QPushButton::clicked, this, &lexp3::select);
  connect(grid_, &expense::ExpenseGrid::cell_double_clicked, this, [this] { this->select(); });
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    if (!setting_) date_changed();
  });

  keep_window_place(this, cx.cuser, QStringLiteral("lexp3"));
  set_date(cx.today());
  // The option is the first digit here, as it is the sole choice this window saves.
  const int o = settings::choice_digit(settings::lexp3(cx.cuser), 1);
  expense::check_option(o, all_, by_item_);
  tree_button_->setVisible(o == 2);
}

lexp3::~lexp3() = default;

// The picker's signal is blocked so that date_changed() runs once, including when the date stays
// the same.
void lexp3::set_date(const QDate& d) {
  setting_ = true;
  date_->setDate(d);
  setting_ = false;
  date_changed();
}

void lexp3::date_changed() {
  date_text_ = velmo::date_text(date_->date());
  expense::goto_date(*expense_views().expd1, date_text_);
  grid_->refresh();
  grid_->setFocus();
}

// The target cursor and the date come from select_into_daily(); this window's date_text_ plays no
// part.
void lexp3::select() {
  expense::select_into_daily([](xbase::Cursor& ledger, const QString& date) {
    return expense::copy_row(*expense_views().expd1, ledger, date);
  });
}

xbase::Cursor& lexp3::tree_view() { return *expense_views().expd1; }

void lexp3::tree_clicked() { expense::narrow_to_tree_category(*expense_views().expd1, grid_); }

// Writes the single digit the constructor reads back, then releases the tree under the tag used
// there.
void lexp3::closeEvent(QCloseEvent* e) {
  settings::set_lexp3(expense_context().cuser, QString::number(expense::option_digit(all_, by_item_)));
  lexpt::release_for(QStringLiteral("exp3"));
  QWidget::closeEvent(e);
}

}  // namespace velmo
