/*
 * Carries out the actions the expense windows have in common: reporting errors, deleting rows,
 * narrowing by category, copying into the daily ledger and closing the views after the last
 * window. Changes go through the shared cursors first and the grids are refreshed afterwards.
 * Narrowing takes its key from the row `expmoney` stands on, so the views must be open and the
 * tree positioned before it runs. ExpenseTreeUser builds the category buttons and routes their
 * clicks here with its own view and grid.
 */
#include "expenses/window_common.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QRadioButton>
#include <QToolButton>

#include "common/ui/message.h"
#include "expenses/grid.h"
#include "expenses/ledger.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "shell/screens.h"

namespace velmo {

ExpenseContext& expense_context() {
  static ExpenseContext context;
  return context;
}

namespace expense {

void report(const xbase::Status& s, const char* method, int line) {
  if (s.ok()) return;
  if (expense_context().error) expense_context().error(s, method, line);
}

std::vector<Column> ledger_columns(bool editable) {
  return {
      {"ymd", QStringLiteral("날짜"), {}, editable},
      {"exp1", QStringLiteral("주항목"), {}, editable, {}, true},
      {"exp2", QStringLiteral("부항목"), {}, editable, {}, true},
      {"money", QStringLiteral("금액"), QString::fromLatin1(kMoneyPicture), editable},
      {"exp3", QStringLiteral("세항목"), {}, editable, {}, true},
      {"note", QStringLiteral("비고"), {}, editable, {}, true},
  };
}

QDateEdit* date_picker(QWidget* parent) {
  auto* d = new QDateEdit(parent);
  d->setCalendarPopup(true);
  d->setMinimumWidth(140);
  d->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
  d->setDisplayFormat(QStringLiteral("yyyy.MM.dd ddd"));
  return d;
}

QToolButton* tool_button(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  return b;
}

void close_views_when_unused(const QObject* gone) {
  Screens& s = screens();
  for (QPointer<QWidget>* p : {&s.oexp0, &s.oexp1, &s.oexp2, &s.oexp3, &s.oexp4, &s.oexpt})
    if (p->data() && p->data() != gone) return;
  expense_views().close_all();
}

void watch_views(QWidget* window) {
  // Only the address is kept, for comparison: when destroyed is emitted the window's derived part
  // is already gone, so nothing may be called through it.
  QObject::connect(window, &QObject::destroyed, [window] { close_views_when_unused(window); });
}

void table_changed(const xbase::Cursor& c) { notify_table_changed(c.table().path()); }

void show_every_row(xbase::Cursor& view, QToolButton* tree_button, ExpenseGrid* grid) {
  lexpt::release_for();
  tree_button->hide();
  view.clear_filter();
  grid->refresh();
  grid->setFocus();
}

void narrow_to_tree_category(xbase::Cursor& view, ExpenseGrid* grid) {
  // The key is copied from the tree's current row, so moving in the tree later leaves this filter
  // unchanged until the next call.
  filter_by_item(view, item_key(*expense_views().expmoney));
  view.first();
  grid->refresh();
  grid->setFocus();
}

void delete_current_row(xbase::Cursor& c, ExpenseGrid* grid, QWidget* parent, const char* method, int line) {
  if (c.eof() || c.recno() == 0) return;
  if (!confirm(delete_question(c), brand::krin, Icon::question, parent)) return;
  report(c.mark_deleted(), method, line);
  // The mark must come before the move, since both act on the current row. From the last row
  // next() reaches the end, and last() steps back from it.
  c.next();
  if (c.eof()) c.last();
  table_changed(c);
  grid->refresh();
  grid->setFocus();
}

int option_digit(const QRadioButton* all, const QRadioButton* by_item) {
  return all->isChecked() ? 1 : by_item->isChecked() ? 2 : 0;
}

void check_option(int digit, QRadioButton* all, QRadioButton* by_item) {
  // setChecked does not emit clicked, so restoring a kept digit neither runs show_all nor opens
  // the tree.
  if (digit == 1) all->setChecked(true);
  if (digit == 2) by_item->setChecked(true);
}

void select_into_daily(const std::function<bool(xbase::Cursor& ledger, const QString& date)>& copy) {
  auto* daily = qobject_cast<lexp1*>(screens().oexp1.data());
  if (!daily) return;
  // When `copy` returns false, the daily window is neither moved to a new row nor raised.
  if (!copy(*expense_views().expdmoney, daily->date_text())) return;
  daily->show_new_row();
  daily->raise();
}

}  // namespace expense

ExpenseTreeUser::ExpenseTreeUser(QString kind, QWidget* parent) : QWidget(parent), kind_(std::move(kind)) {}

// Creates the buttons that show_all and show_by_item use, so it must run before either of them.
void ExpenseTreeUser::make_category_choice() {
  tree_button_ = expense::tool_button(QStringLiteral("분류"), QStringLiteral("내역분류"), this);
  all_ = new QRadioButton(QStringLiteral("전체"), this);
  by_item_ = new QRadioButton(QStringLiteral("항목별"), this);
  // The group makes the two buttons exclude each other; its ids match the digits of option_digit.
  auto* options = new QButtonGroup(this);
  options->addButton(all_, 1);
  options->addButton(by_item_, 2);
  connect(all_, &QRadioButton::clicked, this, &ExpenseTreeUser::show_all);
  connect(by_item_, &QRadioButton::clicked, this, &ExpenseTreeUser::show_by_item);
  connect(tree_button_, &QToolButton::clicked, this, [this] { lexpt::open_for(this, kind_); });
}

void ExpenseTreeUser::show_all() { expense::show_every_row(tree_view(), tree_button_, grid_); }

void ExpenseTreeUser::show_by_item() {
  tree_button_->show();
  lexpt::open_for(this, kind_);
}

}  // namespace velmo
