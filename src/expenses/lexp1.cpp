/*
 * Opens the expense tables and runs the daily ledger window, the starting point for the base,
 * plan, past and report windows. open_daily_expense() comes first, because the window constructors
 * use the shared cursors without testing them. Each companion is kept in a global pointer, so it
 * is reused while open, and it receives the ledger's date whenever it is called up. Closing runs
 * the other way: the dependent windows go first, then the filter, and the daily views last.
 */
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

namespace {

// A window deletes itself on close and the QPointer then turns null, so the next call builds a new
// one. The cast gives null for an empty pointer too.
template <typename W>
W* held_or_new(QPointer<QWidget>& global) {
  if (auto* w = qobject_cast<W*>(global.data())) return w;
  auto* w = new W;
  w->setAttribute(Qt::WA_DeleteOnClose);
  global = w;
  return w;
}

void show_front(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

// A window that is already open is just brought forward: the tables are not opened again and no
// companion is started.
void open_daily_expense() {
  if (QWidget* held = screens().oexp1.data()) {
    show_front(held);
    return;
  }
  // The daily window opens the expense tables for every expense window.
  const xbase::Status s = expense_views().open(expense_context().program_dir.toStdString());
  // open() can succeed and still leave the views not ready; a not_found status is made up for that
  // case so that there is an error to report.
  if (!s.ok() || !expense_views().ready()) {
    expense::report(s.ok() ? xbase::Status(xbase::Code::not_found, "expense tables") : s, "lexp1.init", __LINE__);
    return;
  }
  auto* w = new lexp1;
  w->setAttribute(Qt::WA_DeleteOnClose);
  screens().oexp1 = w;
  show_front(w);
  w->open_companion();  // the remembered companion opens with it
}

lexp1::lexp1(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("일간경비지출"));
  const ExpenseContext& cx = expense_context();
  expense::watch_views(this);

  grid_ = new expense::ExpenseGrid(new CursorModel(*expense_views().expdmoney, expense::ledger_columns(true)), this);
  grid_->set_amount_column(3, expense::kMoneyBelow);
  date_ = expense::date_picker(this);
  auto* del = new QPushButton(QStringLiteral("삭제"), this);
  del->setToolTip(QStringLiteral("해당 메뉴를 삭제합니다"));
  auto* copy = new QPushButton(QStringLiteral("복사"), this);
  copy->setToolTip(QStringLiteral("같은 메뉴를 하나 더 만듭니다"));
  companion_ = new QComboBox(this);
  // The order fixes the cases in open_companion() and the saved digit, which is the index plus 1.
  companion_->addItems({QStringLiteral("기초자료"), QStringLiteral("계획자료"), QStringLiteral("지난자료")});
  companion_->setCurrentIndex(-1);
  auto* dots = new QPushButton(QStringLiteral("..."), this);
  dots->setFixedWidth(32);
  all_ = new QRadioButton(QStringLiteral("전체"), this);
  by_item_ = new QRadioButton(QStringLiteral("항목별"), this);
  auto* options = new QButtonGroup(this);
  options->addButton(all_, 1);
  options->addButton(by_item_, 2);
  auto* print = new QPushButton(QStringLiteral("인쇄"), this);

  auto* top = new QHBoxLayout;
  top->addWidget(date_);
  top->addWidget(del);
  top->addWidget(copy);
  top->addStretch();
  top->addWidget(all_);
  top->addWidget(by_item_);
  top->addWidget(companion_);
  top->addWidget(dots);
  top->addWidget(print);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_);
  grid_->setColumnWidth(0, 90);
  grid_->setColumnWidth(3, 90);
  resize(720, 480);

  connect(del, &QPushButton::clicked, this, &lexp1::delete_row);
  connect(copy, &QPushButton::clicked, this, &lexp1::copy_row);
  connect(dots, &QPushButton::clicked, this, &lexp1::open_companion);
  connect(all_, &QRadioButton::clicked, this, &lexp1::show_all);
  connect(by_item_, &QRadioButton::clicked, this, &lexp1::show_by_item);
  connect(print, &QPushButton::clicked, this, &lexp1::open_report);
  connect(date_, &QDateEdit::dateChanged, this, [this] {
    if (!setting_) date_changed();
  });

  // A button first writes what an open cell holds.
  commit_edits_before_buttons(this);
  keep_window_place(this, cx.cuser, QStringLiteral("lexp1"));
  // Has to follow the creation of the grid, as date_changed() refreshes it.
  set_date(cx.today());
  const QString saved = settings::lexp1(cx.cuser);
  const int c = settings::choice_digit(saved, 1);
  // Digits 1 to 3 become indexes 0 to 2, and anything else means no companion. A saved "21"
  // selects 계획자료 and passes option 1 to check_option().
  companion_->setCurrentIndex(c >= 1 && c <= 3 ? c - 1 : -1);
  expense::check_option(settings::choice_digit(saved, 2), all_, by_item_);
}

lexp1::~lexp1() = default;

// The signal is held back and date_changed() called directly, so it runs exactly once, even when
// the picker already shows this date and would emit nothing.
void lexp1::set_date(const QDate& d) {
  setting_ = true;
  date_->setDate(d);
  setting_ = false;
  date_changed();
}

void lexp1::date_changed() {
  date_text_ = velmo::date_text(date_->date());
  if (expense_views().expdmoney) expense::goto_date(*expense_views().expdmoney, date_text_);
  grid_->refresh();
  grid_->setFocus();
}

void lexp1::delete_row() {
  expense::delete_current_row(*expense_views().expdmoney, grid_, this, "lexp1.delete", __LINE__);
}

// The ledger is both source and target here, and the date shown in the window goes with the copy.
void lexp1::copy_row() {
  xbase::Cursor& c = *expense_views().expdmoney;
  if (!expense::copy_row(c, c, date_text_)) return;
  show_new_row();
}

void lexp1::show_new_row() {
  expense::table_changed(*expense_views().expdmoney);
  grid_->refresh();
  grid_->setFocus();
}

void lexp1::show_all() {
  expense_views().expdmoney->clear_filter();
  grid_->refresh();
  grid_->setFocus();
}

// The key comes from the current row, so it is read before the filter changes. With no current
// record the filter stays as it was.
void lexp1::show_by_item() {
  xbase::Cursor& c = *expense_views().expdmoney;
  if (!c.eof() && c.recno() != 0) {
    expense::filter_by_item(c, expense::item_key(c));
    grid_->refresh();
  }
  grid_->setFocus();
}

// Runs on the "..." button and once when the daily window opens. An open companion is moved to the
// ledger's date as well; index -1 opens nothing.
void lexp1::open_companion() {
  const QDate d = date_->date();
  switch (companion_->currentIndex()) {
    case 0: {
      auto* w = held_or_new<lexp0>(screens().oexp0);
      w->set_date(d);
      show_front(w);
      break;
    }
    case 1: {
      auto* w = held_or_new<lexp2>(screens().oexp2);
      w->set_date(d);
      show_front(w);
      break;
    }
    case 2: {
      auto* w = held_or_new<lexp3>(screens().oexp3);
      w->set_date(d);
      show_front(w);
      break;
    }
    default: break;
  }
}

void lexp1::open_report() { show_front(held_or_new<lexp4>(screens().oexp4)); }

// Adding 1 turns "no companion" (-1) into 0, so the first part stays one character. Index 2 with
// option 1 gives "31".
QString lexp1::choices() const {
  const int c = companion_->currentIndex() + 1;
  const int o = expense::option_digit(all_, by_item_);
  return QString::number(c) + QString::number(o);
}

// The choices are saved even if the close is then refused. When the plan, past or report window is
// still held after its release, the event is ignored and the filter and tables stay as they are.
void lexp1::closeEvent(QCloseEvent* e) {
  settings::set_lexp1(expense_context().cuser, choices());
  release(screens().oexp2);
  release(screens().oexp3);
  release(screens().oexp4);
  if (holds(screens().oexp2) || holds(screens().oexp3) || holds(screens().oexp4)) {
    e->ignore();
    return;
  }
  expense_views().expdmoney->clear_filter();
  QWidget::closeEvent(e);
  // Comes last, since the filter is cleared through a cursor that belongs to these views.
  expense_views().close_daily_views();
}

}  // namespace velmo
