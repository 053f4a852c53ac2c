/*
 * Runs the clock window on one shared position, the current row of the worker cursor. A code typed
 * with Enter or a row chosen in the staff list moves that cursor, then clock_action() lets the
 * clock act on it and show_member() renews the name and records. The record list has its own
 * worktime cursor, filtered by shown_code1_, so show_member() has to run after the worker cursor
 * moves. The day's memo takes a separate path through save_memo().
 */
#include "lwtime1.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/cp949.h"
#include "common/dates.h"
#include "common/ui/input_guard.h"
#include "common/ui/table_model.h"
#include "common/ui/window_place.h"
#include "management/attendance/attend_ui.h"

namespace velmo {

using attend::Action;

// The first two colours serve both the action frame and the record headers, so a column matches
// the action it chooses.
QColor clock_in_colour() { return QColor(214, 214, 235); }
QColor clock_out_colour() { return QColor(255, 187, 119); }
QColor worked_colour() { return QColor(0, 255, 128); }

lwtime1::lwtime1(std::unique_ptr<attend::StaffTables> tables, QString cuser, settings::ConfigRows& rows,
                 QWidget* parent, std::function<QDateTime()> now)
    : QWidget(parent, Qt::Window),
      tables_(std::move(tables)),
      cuser_(std::move(cuser)),
      rows_(rows),
      now_(now ? std::move(now) : std::function<QDateTime()>(&QDateTime::currentDateTime)) {
  setObjectName("lwtime1");
  clock_.emplace(*tables_->worker, *tables_->worktime);
  day_memo_.emplace(*tables_->daymemo);

  // Action and mode.
  action_frame_ = new QFrame(this);
  action_frame_->setObjectName("action");
  action_frame_->setAutoFillBackground(true);
  action_frame_->setFrameShape(QFrame::StyledPanel);
  auto* action_row = new QHBoxLayout(action_frame_);
  actions_ = new QButtonGroup(this);
  for (Action a : {Action::clock_in, Action::clock_out}) {
    auto* r = new QRadioButton(a == Action::clock_in ? QStringLiteral("출근") : QStringLiteral("퇴근"), action_frame_);
    r->setObjectName(a == Action::clock_in ? "clock_in" : "clock_out");
    QFont f = r->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    r->setFont(f);
    // The button id is the Action's number (0 clock in, 1 clock out); action() and set_action()
    // rely on that mapping.
    actions_->addButton(r, int(a));
    action_row->addWidget(r);
  }
  auto* mode_frame = new QFrame(this);
  mode_frame->setFrameShape(QFrame::StyledPanel);
  auto* mode_row = new QHBoxLayout(mode_frame);
  modes_ = new QButtonGroup(this);
  for (bool card : {true, false}) {
    auto* r = new QRadioButton(card ? QStringLiteral("카드") : QStringLiteral("선택"), mode_frame);
    r->setObjectName(card ? "mode_card" : "mode_pick");
    modes_->addButton(r, card ? 0 : 1);
    mode_row->addWidget(r);
  }

  code_ = new QLineEdit(this);
  code_->setObjectName("code");
  code_->setToolTip(QStringLiteral("사번이나 성명을 입력하고 Enter"));
  guard_box(code_, field_rule(tables_->worker->table(), "name"));  // as wide as the longer of the two
  QFont big = code_->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  code_->setFont(big);

  staff_ = new QTableView(this);
  staff_->setObjectName("staff");
  staff_model_ = new CursorModel(*tables_->worker,
                                 {attend::column("code2", QStringLiteral("사번")), attend::column("name", QStringLiteral("성명"))},
                                 staff_);
  staff_->setModel(staff_model_);
  attend::set_up_grid(staff_, false);
  staff_->horizontalHeader()->setStretchLastSection(true);
  staff_->installEventFilter(this);

  clock_button_ = new QToolButton(this);
  clock_button_->setObjectName("clock");
  clock_button_->setToolTip(QStringLiteral("출퇴근 기록"));
  clock_button_->setIcon(attend::clock_icon());
  clock_button_->setIconSize(QSize(40, 40));
  clock_button_->setFixedSize(56, 56);

  name_ = new QLineEdit(this);
  name_->setObjectName("name");
  name_->setReadOnly(true);
  name_->setFocusPolicy(Qt::NoFocus);
  name_->setFont(big);

  // The records of the current member, through a cursor of the window's own.
  record_cursor_.emplace(tables_->worktime->table_ptr());
  record_cursor_->set_order("worktime");
  // The filter reads shown_code1_ each time it runs, so a new member shows up once record_model_
  // is refreshed. The empty test keeps records with a blank code1 out when no member is current.
  record_cursor_->set_filter([this](const xbase::RecordRef& r) {
    return !shown_code1_.empty() && velmo::alltrim(r.raw("code1")) == shown_code1_;
  });
  records_ = new QTableView(this);
  records_->setObjectName("records");
  record_model_ = new CursorModel(*record_cursor_,
                                  {attend::column("time1", QStringLiteral("출근")), attend::column("time2", QStringLiteral("퇴근")),
                                   attend::column("time3", QStringLiteral("근무시간"))},
                                  records_);
  // The view sees the proxy, not record_model_, so indexes handed to records_ must come from
  // records_->model(). Rows and columns are the same in both.
  records_->setModel(new attend::HeaderColours({clock_in_colour(), clock_out_colour(), worked_colour()}, records_));
  static_cast<QIdentityProxyModel*>(records_->model())->setSourceModel(record_model_);
  attend::set_up_grid(records_, false);
  const int stamp_width = records_->fontMetrics().horizontalAdvance(QStringLiteral("0000.00.00 00:00:00")) + 16;
  records_->setColumnWidth(0, stamp_width);
  records_->setColumnWidth(1, stamp_width);
  records_->horizontalHeader()->setStretchLastSection(true);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("daymemo");
  memo_->setToolTip(QStringLiteral("오늘의 메모"));
  memo_->setTabChangesFocus(true);
  guard_box(memo_, TextRule{0, false, true});  // a memo keeps its line breaks
  memo_->setMaximumHeight(memo_->fontMetrics().height() * 4 + 12);
  memo_->installEventFilter(this);

  // Layout: action and mode on top; code box or staff list with the clock
  // button; the name; the records; the day's memo.
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(action_frame_, 2);
  head->addWidget(mode_frame, 1);
  top->addLayout(head);
  auto* pick = new QHBoxLayout;
  pick->addWidget(code_, 1);
  pick->addWidget(staff_, 1);
  pick->addWidget(clock_button_, 0, Qt::AlignTop);
  top->addLayout(pick);
  auto* name_row = new QHBoxLayout;
  auto* name_label = new QLabel(QStringLiteral("성명"), this);
  name_row->addWidget(name_label);
  name_row->addWidget(name_, 1);
  top->addLayout(name_row);
  top->addWidget(records_, 1);
  auto* memo_label = new QLabel(QStringLiteral("메모"), this);
  top->addWidget(memo_label);
  top->addWidget(memo_);
  staff_->setMinimumHeight(140);
  resize(520, 520);

  // Behaviour.
  connect(actions_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (!on) return;
    QPalette pal = action_frame_->palette();
    pal.setColor(QPalette::Window, action() == Action::clock_in ? clock_in_colour() : clock_out_colour());
    action_frame_->setPalette(pal);
    if (card_mode()) code_->setFocus();
  });
  connect(modes_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (!on) return;
    const bool card = card_mode();
    code_->setVisible(card);
    staff_->setVisible(!card);
    clock_button_->setVisible(!card);
    (card ? static_cast<QWidget*>(code_) : staff_)->setFocus();
  });
  connect(code_, &QLineEdit::returnPressed, this, &lwtime1::search);
  connect(clock_button_, &QToolButton::clicked, this, &lwtime1::clock_action);
  // The press of a double-click has already made the row current and moved the worker cursor, so
  // the clock acts on the row clicked.
  connect(staff_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { clock_action(); });
  // Moves the worker cursor to the row the user chose, unless it is there already, and shows that
  // member. select_staff_row() blocks this signal because there the cursor leads and the list
  // follows.
  connect(staff_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!current.isValid()) return;
            if (staff_model_->current_row() != current.row()) staff_model_->make_current(current.row());
            show_member();
          });
  connect(records_, &QTableView::clicked, this, [this](const QModelIndex& i) {
    if (i.column() == 0) set_action(Action::clock_in);
    if (i.column() == 1) set_action(Action::clock_out);
  });
  connect(records_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 0) set_action(Action::clock_in);
    if (section == 1) set_action(Action::clock_out);
  });
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &lwtime1::tick);

  // Opening.
  keep_window_place(this, cuser_, QStringLiteral("lwkr"), true, rows_);
  set_action(Action::clock_in);
  actions_->button(int(Action::clock_in))->setChecked(true);
  // Needs the handler connected above: its first run hides the staff list and the clock button and
  // shows the code box.
  modes_->button(0)->setChecked(true);
  tables_->worker->first();
  select_staff_row();
  show_member();
  // The date is taken once. save_memo() writes to this same date, so a memo open past midnight
  // still goes to the row it was read from.
  memo_date_ = date_text(now_().date());
  memo_->setPlainText(day_memo_->read(memo_date_));
  tick();
  timer_->start();
}

lwtime1::~lwtime1() {
  save_memo();
  // The models read through the cursors: they go first, then the cursors,
  // then the tables' files.
  delete staff_;
  delete records_;
  staff_ = nullptr;
  records_ = nullptr;
  record_cursor_.reset();
  clock_.reset();
  day_memo_.reset();
}

// With no button checked the id is -1, which counts as clock in.
Action lwtime1::action() const {
  return actions_->checkedId() == int(Action::clock_out) ? Action::clock_out : Action::clock_in;
}

// The frame is coloured here as well as in the toggle handler, since checking a button that is
// already checked raises no signal.
void lwtime1::set_action(Action a) {
  if (auto* b = actions_->button(int(a))) b->setChecked(true);
  QPalette pal = action_frame_->palette();
  pal.setColor(QPalette::Window, a == Action::clock_in ? clock_in_colour() : clock_out_colour());
  action_frame_->setPalette(pal);
}

bool lwtime1::card_mode() const { return modes_->checkedId() != 1; }

void lwtime1::set_card_mode(bool card) { modes_->button(card ? 0 : 1)->setChecked(true); }

QRadioButton* lwtime1::action_button(Action a) const { return static_cast<QRadioButton*>(actions_->button(int(a))); }

QRadioButton* lwtime1::mode_button(bool card) const {
  return static_cast<QRadioButton*>(modes_->button(card ? 0 : 1));
}

QString lwtime1::now_text() const { return datetime_text(now_()); }

void lwtime1::tick() {
  setWindowTitle(QStringLiteral("출퇴근(") + now_().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(")"));
}

void lwtime1::report(const xbase::Status& s, const char* method, int line) {
  if (!s.ok() && on_error_) on_error_(s, method, line);
}

// Finds the member and clocks at once. find_member() leaves the cursor alone when nothing matches,
// and then no one is clocked; the box is emptied in every case, ready for the next code.
void lwtime1::search() {
  const QString text = code_->text().trimmed();
  if (!text.isEmpty() && clock_->find_member(text)) {
    select_staff_row();
    clock_action();
    show_member();
  } else if (!clock_->last_status().ok()) {
    report(clock_->last_status(), "search", __LINE__);
  }
  code_->clear();
}

// Only a store failure is reported; refusals such as already_open pass silently. The redraw runs
// in every case and picks up the new time1, or time2 and time3.
void lwtime1::clock_action() {
  const attend::Outcome o = clock_->clock_current(action(), now_text());
  if (o == attend::Outcome::store_failed) report(clock_->last_status(), "clock_action", __LINE__);
  show_member();
}

void lwtime1::select_staff_row() {
  staff_model_->refresh();
  const int row = staff_model_->current_row();
  if (row >= 0) {
    // Unblocked, the selection change would run the row handler and with it show_member() in the
    // middle of this step.
    QSignalBlocker block(staff_->selectionModel());
    staff_->setCurrentIndex(staff_model_->index(row, 0));
    staff_->selectionModel()->select(staff_model_->index(row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

// shown_code1_ is set before the refresh because the record filter compares with it; the other way
// round the list would still hold the previous member's records. The latest record is the last
// row: with 3 records row 2 is selected, with none nothing is.
void lwtime1::show_member() {
  xbase::Cursor& w = *tables_->worker;
  shown_code1_ = attend::current_code1(w);
  name_->setText(shown_code1_.empty() ? QString() : velmo::rtrim(cp949::decode(w.text("name"))));
  record_model_->refresh();
  const int last = record_model_->rowCount() - 1;
  if (last >= 0) {
    records_->setCurrentIndex(records_->model()->index(last, 0));
    records_->scrollToBottom();
  }
}

void lwtime1::save_memo() {
  if (!memo_ || !day_memo_ || memo_date_.isEmpty()) return;
  const QString text = memo_->toPlainText();
  // Leaving the box, closing and destroying the window all come here; comparing with the stored
  // text keeps unchanged text from being written again.
  if (text == day_memo_->read(memo_date_)) return;
  if (!day_memo_->write(memo_date_, text)) report(day_memo_->last_status(), "save_memo", __LINE__);
}

bool lwtime1::eventFilter(QObject* watched, QEvent* event) {
  // Enter is swallowed after clocking, so the table does not act on it too.
  if (watched == staff_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      clock_action();
      return true;
    }
  }
  if (watched == memo_ && event->type() == QEvent::FocusOut) save_memo();
  return QWidget::eventFilter(watched, event);
}

// Closing need not destroy the window, so the memo is saved and the timer stopped here and not
// left to the destructor.
void lwtime1::closeEvent(QCloseEvent* event) {
  save_memo();
  timer_->stop();
  QWidget::closeEvent(event);
}

}  // namespace velmo
