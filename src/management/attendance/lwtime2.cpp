/*
 * Shows and edits staff members and settles their pay. The worker cursor in tables_ says which
 * member is current: the staff list moves it, show_member() fills the boxes, the memo and the pay
 * list from it, and typing is written straight back to its row. The pay list runs on its own
 * cursor filtered by shown_code1_, while the pay and delete buttons ask first and then leave the
 * work to pay_rules_. showing_ marks the times when the window itself changes the widgets, so that
 * filling them is not taken for typing.
 */
#include "lwtime2.h"

#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/cp949.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/ui/message.h"
#include "common/ui/table_model.h"
#include "common/ui/window_place.h"
#include "management/attendance/attend_ui.h"
#include "management/attendance/clock.h"
#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "common/ui/korean_input.h"

namespace velmo {

namespace {

void korean_input(QWidget* w) { keep_korean_input(w); }

QDateEdit* date_box(QWidget* parent, const QString& name, const QString& tip) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(name);
  d->setToolTip(tip);
  d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  d->setCalendarPopup(true);
  d->setMinimumDate(QDate(1900, 1, 1));
  d->setMaximumDate(QDate(9999, 12, 31));
  return d;
}

// True only for OK; any other answer counts as a no. Callers preselect cancel for steps that book
// or delete pay and OK for a plain change of a field.
bool question(const QString& text, Answer preselected, QWidget* parent) {
  Message m;
  m.text = text;
  m.title = brand::krin;
  m.buttons = Buttons::ok_cancel;
  m.icon = Icon::question;
  m.default_answer = preselected;
  return ask(m, parent) == Answer::ok;
}

}  // namespace

// Opens its own cursor on the worker table, so moving through this list leaves the member current
// in lwtime2 alone. The cursor must exist before the model that reads through it.
tmw::tmw(xbase::Cursor& worker, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("tmw");
  setWindowTitle(QStringLiteral("연락처"));
  cursor_.emplace(worker.table_ptr());
  cursor_->set_order("code1");
  cursor_->first();
  grid1_ = new QTableView(this);
  grid1_->setObjectName("grid1");
  auto* model = new CursorModel(*cursor_,
                                {attend::column("name", QStringLiteral("성명")), attend::column("tel", QStringLiteral("전화")),
                                 attend::column("depart", QStringLiteral("부서"))},
                                grid1_);
  grid1_->setModel(model);
  attend::set_up_grid(grid1_, false);
  grid1_->horizontalHeader()->setStretchLastSection(true);
  auto* l = new QVBoxLayout(this);
  l->addWidget(grid1_);
  resize(380, 300);
}

lwtime2::lwtime2(std::unique_ptr<attend::StaffTables> tables, QString cuser, settings::ConfigRows& rows,
                 QWidget* parent, std::function<QDateTime()> now)
    : QWidget(parent, Qt::Window),
      tables_(std::move(tables)),
      cuser_(std::move(cuser)),
      rows_(rows),
      now_(now ? std::move(now) : std::function<QDateTime()>(&QDateTime::currentDateTime)) {
  setObjectName("lwtime2");
  setWindowTitle(QStringLiteral("근무정산"));
  pay_rules_.emplace(*tables_->worker, *tables_->worktime, *tables_->preport, tables_->program_dir);

  // The staff list.
  staff_ = new QTableView(this);
  staff_->setObjectName("staff");
  Column code2 = attend::column("code2", QStringLiteral("사번"));
  code2.editable = true;
  Column name = attend::column("name", QStringLiteral("성명"));
  name.editable = true;
  name.korean_input = true;
  code2.no_leading_blanks = name.no_leading_blanks = true;
  staff_model_ = new CursorModel(*tables_->worker, {code2, name}, staff_);
  staff_->setModel(staff_model_);
  attend::set_up_grid(staff_, true);
  staff_->setItemDelegate(new GuardedDelegate(staff_));
  staff_->horizontalHeader()->setStretchLastSection(true);
  staff_->setMinimumWidth(200);

  // The staff boxes, in the order of the fields.
  struct Def {
    const char* field;
    const char* label;
    bool korean;
    bool asks;
  };
  const Def defs[] = {
      {"code2", "사번", false, true},   {"name", "성명", true, true},    {"tel", "", false, false},
      {"code3", "주민번호", true, true}, {"adress", "주소", true, false}, {"depart", "부서", false, false},
      {"date1", "입사일", false, false}, {"date2", "퇴사", true, false},  {"payrate", "시급", true, false},
  };
  auto* form = new QGridLayout;
  form->setHorizontalSpacing(6);
  // Two boxes share a grid row, each taking a label and an edit column; adress takes a row to
  // itself. Traced: code2 and name fill row 0, tel and code3 row 1, adress row 2, depart and date1
  // row 3, date2 and payrate row 4, and the memo lands in row 5.
  int row = 0, col = 0;
  for (const Def& d : defs) {
    Box b;
    b.field = d.field;
    b.label = QString::fromUtf8(d.label);
    b.asks = d.asks;
    b.edit = new QLineEdit(this);
    b.edit->setObjectName(QString::fromLatin1(d.field));
    if (d.korean) korean_input(b.edit);
    const xbase::Field* f = nullptr;
    for (const xbase::Field& x : tables_->worker->table().fields())
      if (QString::fromStdString(x.name).compare(QLatin1String(d.field), Qt::CaseInsensitive) == 0) f = &x;
    // The rate is limited by value, 0 to 999999, which also fits the picture 999,999 of the pay
    // list.
    if (b.field == "payrate") {
      b.edit->setValidator(new QIntValidator(0, 999999, b.edit));
      b.edit->setAlignment(Qt::AlignRight);
    } else if (f) {
      // The field's width in bytes, a Hangul syllable counting two.
      guard_box(b.edit, field_rule(tables_->worker->table(), d.field, b.field == "code2" || b.field == "name"));
    }
    b.edit->installEventFilter(this);
    const bool wide = b.field == "adress";
    if (wide && col != 0) {
      ++row;
      col = 0;
    }
    form->addWidget(new QLabel(b.label, this), row, col * 2);
    form->addWidget(b.edit, row, col * 2 + 1, 1, wide ? 3 : 1);
    if (wide || ++col == 2) {
      ++row;
      col = 0;
    }
    boxes_.push_back(std::move(b));
  }
  if (col != 0) ++row;
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memo");
  memo_->setTabChangesFocus(true);
  korean_input(memo_);
  guard_box(memo_, TextRule{0, false, true});
  // Height at rest is one text line plus 10, at least 24; with the focus it is four lines plus 12,
  // at least 75. A line height of 16 gives 26 and 76.
  memo_small_ = std::max(20 + 4, memo_->fontMetrics().height() + 10);
  memo_large_ = std::max(75, memo_->fontMetrics().height() * 4 + 12);
  memo_->setFixedHeight(memo_small_);
  memo_->installEventFilter(this);
  form->addWidget(new QLabel(QStringLiteral("비고"), this), row, 0, Qt::AlignTop);
  form->addWidget(memo_, row, 1, 1, 3);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // Dates and buttons.
  until_ = date_box(this, "until", QStringLiteral("이 날짜까지의 근무를 정산"));
  paydate_ = date_box(this, "paydate", QStringLiteral("지급일"));
  until_->setDate(now_().date());
  paydate_->setDate(now_().date());
  pay_ = new QPushButton(QStringLiteral("지급"), this);
  pay_->setObjectName("pay");
  delete_ = new QPushButton(QStringLiteral("삭제"), this);
  delete_->setObjectName("delete");
  pay_all_ = new QPushButton(QStringLiteral("모두지급"), this);
  pay_all_->setObjectName("pay_all");
  add_ = new QPushButton(QStringLiteral("등록"), this);
  add_->setObjectName("add");
  phone_ = new QToolButton(this);
  phone_->setObjectName("phone");
  phone_->setIcon(attend::phone_icon());
  phone_->setIconSize(QSize(24, 24));
  phone_->setToolTip(QStringLiteral("고객과 통신(전화,메일,인터넷)을 연결합니다"));

  // The pay list.
  pay_cursor_.emplace(tables_->preport->table_ptr());
  pay_cursor_->set_order("preport");
  // Reads shown_code1_ whenever it runs, so pay_model_ needs a refresh after that changes. With no
  // member current it lets no row through, not even rows with a blank code1.
  pay_cursor_->set_filter([this](const xbase::RecordRef& r) {
    return !shown_code1_.empty() && velmo::alltrim(r.raw("code1")) == shown_code1_;
  });
  pays_ = new QTableView(this);
  pays_->setObjectName("pays");
  Column rate = attend::column("payrate", QStringLiteral("시급"));
  rate.picture = QStringLiteral("999,999");
  Column money = attend::column("money", QStringLiteral("금액"));
  money.picture = QStringLiteral("99,999,999");
  pay_model_ = new CursorModel(*pay_cursor_,
                               {attend::column("time1", QStringLiteral("부터~")), attend::column("time2", QStringLiteral("~까지")),
                                attend::column("time3", QStringLiteral("근무시간")), rate, money,
                                attend::column("time4", QStringLiteral("지급일"))},
                               pays_);
  pays_->setModel(pay_model_);
  attend::set_up_grid(pays_, false);
  const auto width_of = [this](const char* sample) {
    return pays_->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 16;
  };
  pays_->setColumnWidth(0, width_of("0000.00.00 00:00:00"));
  pays_->setColumnWidth(1, width_of("0000.00.00 00:00:00"));
  pays_->setColumnWidth(2, width_of("0000:00:00"));
  pays_->setColumnWidth(3, width_of("999,999"));
  pays_->setColumnWidth(4, width_of("99,999,999"));
  pays_->horizontalHeader()->setStretchLastSection(true);

  // Layout: staff list on the left; boxes, dates and buttons on the right;
  // the pay list below.
  auto* right = new QVBoxLayout;
  right->addLayout(form);
  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel(QStringLiteral("정산기준일"), this));
  dates->addWidget(until_);
  dates->addSpacing(8);
  dates->addWidget(new QLabel(QStringLiteral("지급일"), this));
  dates->addWidget(paydate_);
  dates->addStretch();
  right->addLayout(dates);
  auto* buttons = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(pay_), static_cast<QWidget*>(delete_), static_cast<QWidget*>(pay_all_),
                     static_cast<QWidget*>(add_)})
    buttons->addWidget(w);
  buttons->addStretch();
  buttons->addWidget(phone_);
  right->addLayout(buttons);
  right->addStretch(1);
  auto* upper = new QHBoxLayout;
  upper->addWidget(staff_, 2);
  upper->addLayout(right, 5);
  auto* top = new QVBoxLayout(this);
  top->addLayout(upper, 3);
  top->addWidget(pays_, 2);
  resize(880, 600);

  // Behaviour.
  for (Box& b : boxes_) {
    // The handler keeps a reference to the box entry, so boxes_ must not grow or shrink from here
    // on. textEdited comes from typing, not from setText(), so show_member() can fill the boxes
    // without writing them back.
    connect(b.edit, &QLineEdit::textEdited, this, [this, &b] { write_box(b); });
  }
  // textChanged also fires for setPlainText(), unlike textEdited above, so showing_ has to keep
  // show_member() from writing the memo it has just read.
  connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
    if (!showing_) write_memo();
  });
  connect(staff_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!current.isValid()) return;
            if (staff_model_->current_row() != current.row()) staff_model_->make_current(current.row());
            show_member();
          });
  // A cell edited in the staff list refreshes the boxes. While write_box() holds showing_ this is
  // skipped, so the box being typed in is not refilled.
  connect(staff_model_, &QAbstractItemModel::dataChanged, this, [this] {
    if (!showing_) show_member();
  });
  connect(staff_model_, &CursorModel::write_failed, this, [this](const QString& m) {
    report(xbase::Status(xbase::Code::invalid_argument, m.toStdString()), "staff_list", __LINE__);
  });
  // Keeps pay_cursor_ on the selected row, the record delete_pay() will take.
  connect(pays_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (current.isValid()) pay_model_->make_current(current.row());
          });
  connect(pay_, &QPushButton::clicked, this, &lwtime2::pay);
  connect(delete_, &QPushButton::clicked, this, &lwtime2::delete_pay);
  connect(pay_all_, &QPushButton::clicked, this, &lwtime2::pay_all);
  connect(add_, &QPushButton::clicked, this, &lwtime2::add_member);
  connect(phone_, &QToolButton::clicked, this, &lwtime2::open_phone);

  // A button first writes what an open cell of the staff list holds.
  commit_edits_before_buttons(this);

  // Opening: the clock's place; the first member.
  place_window(this, cuser_, QStringLiteral("lwkr"), rows_);
  tables_->worker->first();
  select_staff_row();
  show_member();
}

lwtime2::~lwtime2() {
  // The phone window has no parent, so QWidget would not delete it along with this window. Once
  // closed it deletes itself and phone_window_ is null again.
  if (phone_window_) delete phone_window_.data();
  // The models are children of these views and read through the cursors. Waiting for QWidget to
  // delete its children would be too late, as the members, tables_ included, are gone by then.
  delete staff_;
  delete pays_;
  staff_ = nullptr;
  pays_ = nullptr;
  pay_cursor_.reset();
  pay_rules_.reset();
}

QString lwtime2::until_text() const { return date_text(until_->date()); }
QString lwtime2::paydate_text() const { return date_text(paydate_->date()); }

// Null for a name not in boxes_. eventFilter() uses the result unchecked, so code2 and depart must
// stay in the list of boxes.
QLineEdit* lwtime2::box(const std::string& field) const {
  for (const Box& b : boxes_)
    if (b.field == field) return b.edit;
  return nullptr;
}

QString lwtime2::member_name() const {
  if (attend::current_code1(*tables_->worker).empty()) return {};
  return velmo::alltrim(cp949::decode(tables_->worker->text("name")));
}

void lwtime2::report(const xbase::Status& s, const char* method, int line) {
  if (!s.ok() && on_error_) on_error_(s, method, line);
}

void lwtime2::select_staff_row() {
  staff_model_->refresh();
  const int row = staff_model_->current_row();
  if (row >= 0) {
    QSignalBlocker block(staff_->selectionModel());
    staff_->setCurrentIndex(staff_model_->index(row, 0));
  }
}

// Refills everything from the worker cursor's row; without a member the boxes are emptied and
// disabled. shown_code1_ must be set before pay_model_ is refreshed, since the pay filter compares
// with it.
void lwtime2::show_member() {
  showing_ = true;
  xbase::Cursor& w = *tables_->worker;
  shown_code1_ = attend::current_code1(w);
  const bool any = !shown_code1_.empty();
  for (Box& b : boxes_) {
    QString v;
    if (any) {
      if (b.field == "payrate") {
        const double n = w.number("payrate");
        // A rate of 0 shows as a blank box and a fraction is cut off: 9860.5 gives 9860.
        v = n == 0 ? QString() : QString::number(qlonglong(n));
      } else {
        v = velmo::rtrim(cp949::decode(w.text(b.field)));
      }
    }
    // Setting equal text again would move the caret to the end and drop the undo history.
    if (b.edit->text() != v) b.edit->setText(v);
    b.edit->setEnabled(any);
  }
  const QString memo = any ? cp949::decode(w.memo("memo")) : QString();
  if (memo_->toPlainText() != memo) memo_->setPlainText(memo);
  memo_->setEnabled(any);
  pay_model_->refresh();
  // Row 0 becomes the record for delete_pay(). make_current() is called too because the row signal
  // stays away when row 0 was already current.
  if (pay_model_->rowCount() > 0) {
    pays_->setCurrentIndex(pay_model_->index(0, 0));
    pay_model_->make_current(0);
  }
  showing_ = false;
}

// For changes that the staff list shows: a new member, or another code2 or name. It leaves the
// boxes as they are; add_member() refills them afterwards.
void lwtime2::after_change() {
  notify_table_changed(tables_->worker->table().path(), nullptr);
  select_staff_row();
}

// Runs at every edit the user makes, so the record follows the box and there is no separate save
// step. leave_box() therefore asks after the fact and undoes a refused change by writing the old
// text.
void lwtime2::write_box(Box& b) {
  xbase::Cursor& w = *tables_->worker;
  if (attend::current_code1(w).empty()) return;
  xbase::Status s;
  if (b.field == "payrate")
    s = w.set_number("payrate", double(qlonglong(val(b.edit->text()))));
  else
    s = w.set_text(b.field, cp949::field(b.edit->text(), guard_width(b.edit)));
  if (!s.ok()) {
    report(s, "write_box", __LINE__);
    return;
  }
  // Of the boxes, these two are also columns of the staff list. showing_ covers the refresh, so a
  // dataChanged raised by it does not refill the box under the user's hands.
  if (b.field == "code2" || b.field == "name") {
    showing_ = true;
    after_change();
    showing_ = false;
  }
}

// Asks about a finished change, for example 101 to 102 in code2: OK keeps the 102 already written,
// any other answer puts 101 back. Filling in a blank value asks nothing, and neither does text
// returned to what it was.
void lwtime2::leave_box(Box& b) {
  const QString now_value = b.edit->text();
  const QString before = b.remembered;
  if (!b.asks || now_value == before || before.trimmed().isEmpty()) return;
  if (attend::current_code1(*tables_->worker).empty()) return;
  // Without this test a refusal would write one member's old value into another's record.
  if (tables_->worker->recno() != b.remembered_row) return;  // another member is shown by now
  const QString text = b.label + QStringLiteral(" [") + before.trimmed() + QStringLiteral("]을 [") +
                       now_value.trimmed() + QStringLiteral("]로 변경합니다.");
  if (question(text, Answer::ok, this)) return;
  // setText() raises no textEdited, so the restored value has to be written by hand.
  b.edit->setText(before);
  write_box(b);
}

void lwtime2::write_memo() {
  xbase::Cursor& w = *tables_->worker;
  if (attend::current_code1(w).empty()) return;
  if (xbase::Status s = w.set_memo("memo", cp949::to_std(memo_->toPlainText())); !s.ok())
    report(s, "write_memo", __LINE__);
}

bool lwtime2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memo_) {
    if (event->type() == QEvent::FocusIn) {
      memo_->setFixedHeight(memo_large_);
      memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    if (event->type() == QEvent::FocusOut) {
      memo_->setFixedHeight(memo_small_);
      memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return QWidget::eventFilter(watched, event);
  }
  for (Box& b : boxes_) {
    if (b.edit != watched) continue;
    if (event->type() == QEvent::FocusIn) {
      // Text and record number at entry are what leave_box() compares with; the text is also what
      // a refusal restores.
      b.remembered = b.edit->text();
      b.remembered_row = tables_->worker->recno();
      if (b.field == "adress") {
        const bool all_blank = box("code2")->text().trimmed().isEmpty() &&
                               box("depart")->text().trimmed().isEmpty() && b.edit->text().trimmed().isEmpty();
        if (!all_blank) {
          // Puts the caret one blank after the text. "Seoul" has end 5, becomes "Seoul " and the
          // caret goes to 6; text that already ends in blanks or fills the field's byte width is
          // left as it is.
          const int end = int(velmo::rtrim(b.edit->text()).size());
          // One position after the last character: a blank to go on typing.
          if (b.edit->text().size() == end && cp949::width(b.edit->text()) < guard_width(b.edit)) {
            QSignalBlocker block(b.edit);
            b.edit->setText(b.edit->text() + QLatin1Char(' '));
          }
          // Runs after the focus event is done, since the box places its own caret or selection on
          // entry. min() covers text shortened meanwhile or left without the extra blank.
          QTimer::singleShot(0, b.edit, [e = b.edit, end] { e->setCursorPosition(std::min(end + 1, int(e->text().size()))); });
        }
      }
    } else if (event->type() == QEvent::FocusOut) {
      leave_box(b);
    }
    break;
  }
  return QWidget::eventFilter(watched, event);
}

void lwtime2::pay() {
  if (attend::current_code1(*tables_->worker).empty()) return;
  const QString text = member_name() + QStringLiteral("님의 ") + until_text() + QStringLiteral("까지의 급여를") +
                       paydate_text() + QStringLiteral("자로 지불처리 할까요?");
  if (!question(text, Answer::cancel, this)) return;
  pay_rules_->dopay(until_text(), paydate_text());
  report(pay_rules_->last_status(), "dopay", __LINE__);
  show_member();
  pays_->setFocus();
}

void lwtime2::pay_all() {
  const QString text = QStringLiteral("모든 사원의 ") + until_text() + QStringLiteral("까지의 급여를") +
                       paydate_text() + QStringLiteral("자로 일괄 지불 처리 할까요?");
  if (!question(text, Answer::cancel, this)) return;
  if (attend::current_code1(*tables_->worker).empty()) return;
  pay_rules_->pay_all(until_text(), paydate_text());
  report(pay_rules_->last_status(), "pay_all", __LINE__);
  // Lines up the list and then the boxes with wherever pay_all() leaves the worker cursor.
  select_staff_row();
  show_member();
  pays_->setFocus();
}

// Takes the record selected in the pay list; an empty list, a cursor past the end or no current
// row ends it before any question.
void lwtime2::delete_pay() {
  xbase::Cursor& p = *pay_cursor_;
  if (pay_model_->rowCount() == 0 || p.eof() || p.recno() == 0 || pay_model_->current_row() < 0) return;
  const QString paid_on = velmo::alltrim(cp949::decode(p.text("time4")));
  const QString text = member_name() + QStringLiteral("님의") + paid_on + QStringLiteral("일자 지불 급여 내역을 삭제할까요?");
  if (!question(text, Answer::cancel, this)) return;
  // The rules work on the pay table's own cursor: put it on the record.
  if (xbase::Status s = tables_->preport->go(p.recno()); !s.ok()) {
    report(s, "delete_pay", __LINE__);
    return;
  }
  if (!pay_rules_->delete_pay(cuser_, datetime_text(now_())))
    report(pay_rules_->last_status(), "delete_pay", __LINE__);
  show_member();
}

void lwtime2::add_member() {
  if (pay_rules_->add_member()) {
    after_change();
    show_member();
    staff_->setFocus();
  } else {
    report(pay_rules_->last_status(), "add_member", __LINE__);
  }
}

void lwtime2::open_phone() {
  // An open window is raised again; after a close phone_window_ is null and a new one is made. The
  // new window uses the worker cursor just to reach its table.
  if (!phone_window_) {
    phone_window_ = new tmw(*tables_->worker, nullptr);
    phone_window_->setAttribute(Qt::WA_DeleteOnClose);
  }
  phone_window_->show();
  phone_window_->raise();
  phone_window_->activateWindow();
  phone_window_->grid1()->setFocus();
}

}  // namespace velmo
