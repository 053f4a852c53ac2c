/*
 * Compares planned and spent amounts over a period, shows the result and sends it to print or
 * preview. period_ is the one source for the dates: pickers and arrow buttons change it, and
 * recompute() then writes it back to the pickers, fills the report rows and refreshes the grid. If
 * the report cannot be set up, the window still opens, but without a grid, and computing and
 * printing return early. A click on the "~" label lists the ledger rows behind the figures.
 */
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ui/message.h"
#include "common/ui/window_place.h"
#include "expenses/grid.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "expenses/window_common.h"
#include "printjob/gui_wait.h"
#include "printjob/writer.h"
#include "settings/settings.h"
#include "shell/screens.h"

namespace velmo {

using expense::expense_views;

namespace {

// Position of id in report_columns(). The grid hides this column, but the model still reads the
// level from it.
constexpr int kLevelColumn = 6;

// The report's rows: a row shows its name only in the column of its level.
class ReportModel : public CursorModel {
 public:
  using CursorModel::CursorModel;
  // Levels count from 1 and columns from 0: a level 2 row shows its name in column 1 and blanks in
  // 0 and 2. A level outside 1 to 3 shows no name at all. Roles other than display pass through
  // unchanged. The parameter hides the member function index(), hence this->index().
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && index.column() < 3) {
      const int level = CursorModel::data(this->index(index.row(), kLevelColumn), Qt::EditRole).toInt();
      if (index.column() != level - 1) return QString();
    }
    return CursorModel::data(index, role);
  }
};

// The order matters: data() treats columns 0 to 2 as names, the constructor widens 3 to 5 for the
// sums, and id must stay at kLevelColumn.
std::vector<Column> report_columns() {
  const QString sums = QStringLiteral("9,999,999,999");
  return {
      {"exp1", QStringLiteral("주항목")},          {"exp2", QStringLiteral("부항목")},
      {"exp3", QStringLiteral("세항목")},          {"money1", QStringLiteral("계획"), sums},
      {"money2", QStringLiteral("지출"), sums},    {"money3", QStringLiteral("차액"), sums},
      {"id", QStringLiteral("id"), QStringLiteral("9")},
  };
}

// The list window behind the "~" label: the ledger rows of the report's
// period, read-only, through a cursor of its own.
class PeriodList : public QWidget {
 public:
  // Needs an open expd2, which the caller checks. The period is taken over once, so a later change
  // of dates does not reach a list that is already open.
  PeriodList(const expense::Period& p, QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(p.from_text() + " ~ " + p.to_text());
    setAttribute(Qt::WA_DeleteOnClose);
    // Working on the same table through a separate cursor keeps this order and filter away from
    // the shared expd2 cursor.
    cursor_.emplace(expense_views().expd2->table_ptr());
    // The added \xff sorts after ordinary text, so a raw ymd with characters behind the end date,
    // such as padding blanks, still counts as that day. Against the bare end date such a value
    // would compare greater and the last day would drop out.
    const std::string from = p.from_text().toStdString(), to = p.to_text().toStdString() + "\xff";
    cursor_->set_order("expdmoney");
    // Both limits are captured by value because the filter goes on being used after the
    // constructor has returned.
    cursor_->set_filter([from, to](const xbase::RecordRef& r) {
      const std::string ymd(r.raw("ymd"));
      return ymd >= from && ymd <= to;
    });
    cursor_->first();
    auto* view = new QTableView(this);
    model_ = new CursorModel(*cursor_, expense::ledger_columns(false), view);
    view->setModel(model_);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    auto* l = new QVBoxLayout(this);
    l->addWidget(view);
    resize(620, 320);
  }

 private:
  // Filled in the constructor body. The model reads through this very object, so it must not be
  // replaced while the list is shown.
  std::optional<xbase::Cursor> cursor_;
  CursorModel* model_ = nullptr;
};

}  // namespace

lexp4::lexp4(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("인쇄하기"));
  const ExpenseContext& cx = expense_context();
  expense::watch_views(this);
  report_ = std::make_unique<expense::ExpenseReport>(cx.program_dir, cx.cuser);
  expense::report(report_->status(), "lexp4.init", __LINE__);
  if (!report_->ok()) {
    // Without its work table the window shows nothing; the grid needs a cursor.
    report_.reset();
  }
  from_ = expense::date_picker(this);
  to_ = expense::date_picker(this);
  tilde_ = new QLabel(QStringLiteral("~"), this);
  // A QLabel has no clicked signal, so its mouse events are caught in eventFilter().
  tilde_->installEventFilter(this);
  sub_ = new QCheckBox(QStringLiteral("부항목"), this);
  detail_ = new QCheckBox(QStringLiteral("세항목"), this);
  plan_ = new QCheckBox(QStringLiteral("계획대비"), this);
  auto* prev_year = expense::tool_button(QStringLiteral("≪"), QStringLiteral("전년도"), this);
  auto* prev_month = expense::tool_button(QStringLiteral("<"), QStringLiteral("전달"), this);
  auto* next_month = expense::tool_button(QStringLiteral(">"), QStringLiteral("다음달"), this);
  auto* next_year = expense::tool_button(QStringLiteral("≫"), QStringLiteral("다음년도"), this);
  auto* preview = expense::tool_button(QString(), QStringLiteral("인쇄 내용을 미리 봅니다."), this);
  preview->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  auto* print = expense::tool_button(QString(), QStringLiteral("인쇄합니다."), this);
  print->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  for (QToolButton* b : {prev_year, prev_month, next_month, next_year}) b->setMinimumWidth(28);

  auto* top = new QHBoxLayout;
  top->addWidget(prev_year);
  top->addWidget(prev_month);
  top->addWidget(from_);
  top->addWidget(tilde_);
  top->addWidget(to_);
  top->addWidget(next_month);
  top->addWidget(next_year);
  top->addStretch();
  top->addWidget(sub_);
  top->addWidget(detail_);
  top->addWidget(plan_);
  top->addWidget(preview);
  top->addWidget(print);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  // The grid exists exactly when report_ does; recompute() relies on that and tests report_ alone.
  if (report_) {
    grid_ = new expense::ExpenseGrid(new ReportModel(report_->rows(), report_columns()), this);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->hideColumn(kLevelColumn);
    for (int c = 3; c < 6; ++c) grid_->setColumnWidth(c, 110);
    layout->addWidget(grid_);
  }
  resize(780, 480);

  // show_period() sets both pickers; without this test each of those changes would start another
  // recompute() in the middle of the first.
  connect(from_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!setting_) user_from(d);
  });
  connect(to_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (!setting_) user_to(d);
  });
  // toggled also fires for changes made from code. Hiding the box keeps its check mark.
  connect(sub_, &QCheckBox::toggled, detail_, &QWidget::setVisible);
  connect(prev_year, &QToolButton::clicked, this, &lexp4::previous_year);
  connect(next_year, &QToolButton::clicked, this, &lexp4::next_year);
  connect(prev_month, &QToolButton::clicked, this, &lexp4::previous_month);
  connect(next_month, &QToolButton::clicked, this, &lexp4::next_month);
  connect(preview, &QToolButton::clicked, this, [this] { this->print(true); });
  connect(print, &QToolButton::clicked, this, [this] { this->print(false); });

  // Without a stored choice every part of the report is printed.
  QString saved = settings::lexp4(cx.cuser);
  if (saved.isEmpty()) saved = QStringLiteral("111");
  sub_->setChecked(settings::choice_digit(saved, 1) == 1);
  detail_->setChecked(settings::choice_digit(saved, 2) == 1);
  plan_->setChecked(settings::choice_digit(saved, 3) == 1);
  // Needed besides the connection above: for a saved "011" sub_ is already unchecked, so no signal
  // comes and detail_ would stay visible.
  detail_->setVisible(sub_->isChecked());
  keep_window_place(this, cx.cuser, QStringLiteral("lexp4"));
  // Gives the period a valid start before previous_month() moves it back and runs the first
  // recompute(), which needs the grid in place.
  period_.from = cx.today();
  period_.to = period_.from;
  previous_month();
}

lexp4::~lexp4() = default;

void lexp4::show_period() {
  setting_ = true;
  from_->setDate(period_.from);
  to_->setDate(period_.to);
  setting_ = false;
}

// The pickers are updated even without a report. A view that is not open is passed on as a null
// table.
void lexp4::recompute() {
  show_period();
  if (!report_) return;
  expense::ExpenseViews& v = expense_views();
  expense::report(report_->compute(v.exppmoney ? v.exppmoney->table_ptr() : nullptr,
                                   v.expd2 ? v.expd2->table_ptr() : nullptr, period_),
                  "lexp4.compute", __LINE__);
  grid_->refresh();
}

// Period may adjust what it is given; since both pickers are written back from period_, they show
// what is really computed.
void lexp4::user_from(const QDate& d) {
  period_.set_from(d);
  recompute();
}
void lexp4::user_to(const QDate& d) {
  period_.set_to(d);
  recompute();
}
void lexp4::previous_year() {
  period_.previous_year();
  recompute();
}
void lexp4::next_year() {
  period_.next_year();
  recompute();
}
void lexp4::previous_month() {
  period_.previous_month();
  recompute();
}
void lexp4::next_month() {
  period_.next_month();
  recompute();
}

// The caller keeps ownership, and both objects must outlive later print() calls. A null pointer
// selects the standard object that print() creates for itself.
void lexp4::set_print_seams(printjob::WaitUi* wait, printjob::ProgramStarter* starter) {
  wait_ = wait;
  starter_ = starter;
}

void lexp4::print(bool preview) {
  // Cleared first, so an early return does not leave the result of the previous job behind.
  last_started_ = false;
  if (!report_) return;
  printjob::GuiWaitUi gui_wait;
  printjob::QtProgramStarter qt_starter;
  printjob::JobWriter writer(printjob::JobPlace{expense_context().program_dir, expense_context().cuser},
                             wait_ ? *wait_ : static_cast<printjob::WaitUi&>(gui_wait),
                             starter_ ? *starter_ : static_cast<printjob::ProgramStarter&>(qt_starter));
  const printjob::WriteResult r = writer.write(
      report_->job_table(),
      expense::ExpenseReport::job_text(preview, sub_->isChecked(), detail_->isChecked(), plan_->isChecked(), period_));
  last_started_ = r.ok();
  // A table or text that could not be written is reported as an I/O error, whereas a problem with
  // starting the print program becomes a warning to the user. Other outcomes pass without a
  // message.
  if (r.outcome == printjob::WriteOutcome::table_failed || r.outcome == printjob::WriteOutcome::text_failed)
    expense::report(xbase::Status(xbase::Code::io_error, r.detail.toStdString()), "lexp4.print", __LINE__);
  else if (r.outcome == printjob::WriteOutcome::start_failed || r.outcome == printjob::WriteOutcome::print_program_gone)
    tell(QStringLiteral("지출보고서: ") + r.message, brand::krin, Icon::warning, 0, this);
  if (grid_) grid_->refresh();
  update();
}

// A double-click first delivers a release, which opens the list; the events after it just raise
// it. The list deletes itself on close, and llist_ must then read as null for the next click to
// open a new one. These events on the label are consumed even when expd2 is not open.
bool lexp4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tilde_ &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)) {
    if (!llist_ && expense_views().expd2) {
      llist_ = new PeriodList(period_, this);
      llist_->show();
    } else if (llist_) {
      llist_->raise();
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void lexp4::closeEvent(QCloseEvent* e) {
  auto digit = [](const QCheckBox* b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
  // Three digits are written each time, so with all boxes off "000" is stored, which the
  // constructor can tell from an empty setting. "101" means 부항목 and 계획대비 without 세항목.
  settings::set_lexp4(expense_context().cuser, digit(sub_) + digit(detail_) + digit(plan_));
  if (llist_) llist_->close();
  QWidget::closeEvent(e);
}

}  // namespace velmo
