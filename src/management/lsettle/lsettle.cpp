/*
 * Builds the screen's controls in code and keeps them in step with a SettleForm that holds the
 * state. A click or a list choice calls a form method and then show_form(), which copies the
 * form's values and visibility flags back into the controls; a picked date or an edited bound is
 * just stored. The constructor sets the print seams first and runs show_form() near its end, when
 * the controls exist. print() gives the form and a JobWriter to print_statement() and reports
 * failures, with printing_ set for the length of that call.
 */
#include "lsettle.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ui/message.h"
#include "management/lsettle/amount_box.h"
#include "management/lsettle/job_table_window.h"
#include "printjob/gui_wait.h"

namespace velmo {

using namespace settle;

namespace {

// The print button's picture: a small printer with a sheet coming out.
QIcon printer_icon() {
  // Drawn on a 48 by 48 canvas and scaled by the button to its 40 by 40 icon size. The order
  // matters: the body is painted over the lower edge of the upper sheet, and the lower sheet over
  // the body.
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x44, 0x4c, 0x58);
  p.setPen(QPen(ink, 2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(14, 5, 20, 14));  // paper in
  p.setBrush(QColor(0xc9, 0xd1, 0xdb));
  p.drawRoundedRect(QRectF(5, 17, 38, 18), 4, 4);  // body
  p.setBrush(Qt::white);
  p.drawRect(QRectF(13, 28, 22, 15));  // paper out
  p.setPen(QPen(ink, 1.5));
  // Text lines at y 33, 37 and 40, inside the lower sheet, which runs from 28 to 43.
  for (int y : {33, 37, 41 - 1}) p.drawLine(QPointF(17, y), QPointF(31, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3c, 0xa0, 0x5a));
  p.drawEllipse(QPointF(37, 22), 2, 2);  // ready light
  return QIcon(pm);
}

// A tool button by default takes the focus by Tab but not by a click. With StrongFocus a click
// also moves the focus out of the box the user was typing in.
QToolButton* picture_button(QWidget* parent, const QString& name, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(tip);
  b->setAutoRaise(false);
  b->setFocusPolicy(Qt::StrongFocus);
  return b;
}

// The limits belong to the box alone: the form accepts any valid date and does not know them.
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

}  // namespace

// An empty `today` falls back to the system date. form_ is initialised before the body runs and
// has already applied its opening rules, so show_form() finds complete state. Qt::Window keeps
// this a top-level window even when it has a parent, and the parent still owns it.
lsettle::lsettle(SettleTables tables, QString program_folder, QString cuser, QWidget* parent,
                 std::function<QDate()> today)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      form_(today ? std::move(today) : std::function<QDate()>(&QDate::currentDate)),
      tables_(std::move(tables)),
      folder_(std::move(program_folder)),
      cuser_(std::move(cuser)) {
  setObjectName("lsettle");
  setWindowTitle(QStringLiteral("결산인쇄"));
  // Two nulls select the real wait and starter, so print() has both pointers from the start.
  set_print_seams(nullptr, nullptr);

  auto* heading = new QLabel(QStringLiteral("결산서"), this);
  heading->setObjectName("heading");
  QFont big = heading->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  heading->setFont(big);
  heading->setAlignment(Qt::AlignCenter);

  // Report kind and the two lists.
  report_group_ = new QButtonGroup(this);
  auto* kinds = new QWidget(this);
  auto* kinds_row = new QHBoxLayout(kinds);
  kinds_row->setContentsMargins(0, 0, 0, 0);
  for (ReportKind k : {ReportKind::sales, ReportKind::customers}) {
    auto* r = new QRadioButton(report_kind_text(k), kinds);
    r->setObjectName(k == ReportKind::sales ? "report_sales" : "report_customers");
    r->setToolTip(QStringLiteral("결산서 종류"));
    // The button id is the enum value. The click handler casts it back to ReportKind, and the same
    // value indexes report_buttons_, so the enum must keep counting from 0 within the array's
    // size.
    report_group_->addButton(r, int(k));
    report_buttons_[size_t(k)] = r;
    kinds_row->addWidget(r);
  }
  list_ = new QComboBox(this);
  list_->setObjectName("list_choice");
  list_->setToolTip(QStringLiteral("인쇄물선택"));
  sales_ = new QComboBox(this);
  sales_->setObjectName("sales_choice");
  sales_->setToolTip(QStringLiteral("인쇄물선택"));
  // These items are the same for both report kinds, so they are filled once; show_form() refills
  // list_ but just selects here.
  sales_->addItems(sales_choice_items());

  // Period kind.
  period_group_ = new QWidget(this);
  period_group_->setObjectName("period_kind");
  auto* period_row = new QHBoxLayout(period_group_);
  period_row->setContentsMargins(0, 0, 0, 0);
  auto* periods = new QButtonGroup(this);
  for (PeriodKind k : {PeriodKind::daily, PeriodKind::weekly, PeriodKind::monthly, PeriodKind::yearly}) {
    auto* r = new QRadioButton(period_kind_text(k), period_group_);
    r->setToolTip(QStringLiteral("기간 단위"));
    // As with the report kinds, the enum value serves as both button id and array index. A new
    // period kind needs a larger period_buttons_ array as well as an entry in this loop.
    periods->addButton(r, int(k));
    period_buttons_[size_t(k)] = r;
    period_row->addWidget(r);
  }
  period_row->addStretch();

  // Dates and steps.
  previous_ = picture_button(this, "previous", QStringLiteral("이전 기간"));
  previous_->setArrowType(Qt::LeftArrow);
  next_ = picture_button(this, "next", QStringLiteral("다음 기간"));
  next_->setArrowType(Qt::RightArrow);
  from_ = date_box(this, "from_date", QStringLiteral("시작일"));
  to_ = date_box(this, "to_date", QStringLiteral("종료일"));
  tilde_ = new QLabel(QStringLiteral("~"), this);
  tilde_->setObjectName("tilde");
  tilde_->setAlignment(Qt::AlignCenter);

  // Bounds.
  upper_ = new AmountBox(this);
  upper_->setObjectName("upper_bound");
  upper_->setToolTip(QStringLiteral("이 금액 이하만 인쇄"));
  lower_ = new AmountBox(this);
  lower_->setObjectName("lower_bound");
  lower_->setToolTip(QStringLiteral("이 금액 이상만 인쇄"));
  upper_label_ = new QLabel(QStringLiteral("이하"), this);
  lower_label_ = new QLabel(QStringLiteral("이상"), this);
  // Wide enough for the largest bound, kMaxBound, written with its separators, plus 16 pixels. It
  // is measured in the box's own font, so it follows the font size.
  const int amount_width = upper_->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999")) + 16;
  upper_->setFixedWidth(amount_width);
  lower_->setFixedWidth(amount_width);

  print_ = picture_button(this, "print", QStringLiteral("인쇄"));
  print_->setIcon(printer_icon());
  print_->setIconSize(QSize(40, 40));
  print_->setFixedSize(56, 56);

  // Layout: heading; kind and lists; period kind; dates; bounds; print.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(10);
  grid->addWidget(kinds, 0, 0, 1, 2);
  auto* lists = new QHBoxLayout;
  lists->addWidget(list_);
  lists->addWidget(sales_);
  // The stretch takes up the room left when sales_ is hidden, so list_ stays at the left. The date
  // and bound rows end in one for the same reason.
  lists->addStretch();
  grid->addLayout(lists, 0, 2, 1, 3);
  grid->addWidget(period_group_, 1, 0, 1, 5);
  auto* dates = new QHBoxLayout;
  dates->addWidget(previous_);
  dates->addWidget(from_);
  dates->addWidget(tilde_);
  dates->addWidget(to_);
  dates->addWidget(next_);
  dates->addStretch();
  grid->addLayout(dates, 2, 0, 1, 5);
  auto* bounds = new QHBoxLayout;
  bounds->addWidget(upper_);
  bounds->addWidget(upper_label_);
  bounds->addSpacing(12);
  bounds->addWidget(lower_);
  bounds->addWidget(lower_label_);
  bounds->addStretch();
  grid->addLayout(bounds, 3, 0, 1, 5);

  auto* body = new QHBoxLayout;
  body->addLayout(grid, 1);
  auto* side = new QVBoxLayout;
  side->addStretch();
  side->addWidget(print_);
  body->addLayout(side);

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(16, 12, 16, 16);
  top->setSpacing(12);
  top->addWidget(heading);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  top->addWidget(rule);
  top->addLayout(body);
  // The layout keeps the size of the widest state, so the window does not
  // jump when controls are hidden.
  top->setSizeConstraint(QLayout::SetMinimumSize);

  // Each user action goes to the form, then the controls follow it.
  connect(report_group_, &QButtonGroup::idClicked, this, [this](int id) {
    // idClicked comes from the user's clicks and not from setChecked(), so the checks made in
    // show_form() do not lead back here.
    form_.choose_report_kind(ReportKind(id));
    show_form();
  });
  // activated fires when the user picks an item, even the current one, and not when code sets the
  // index. Picking the same item again therefore reruns the form's list rule, which can put the
  // dates back to today's period.
  connect(list_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    form_.choose_list(i);
    show_form();
  });
  connect(sales_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    form_.choose_sales_choice(i);
    show_form();
  });
  connect(periods, &QButtonGroup::idClicked, this, [this](int id) {
    form_.choose_period_kind(PeriodKind(id));
    show_form();
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    form_.step(-1);
    show_form();
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    form_.step(1);
    show_form();
  });
  // Picking a date changes that one date in the form and no other value or visibility flag, so
  // there is nothing to redraw. The other end of the period stays where it was.
  connect(from_, &QDateEdit::dateChanged, this, [this](QDate d) { form_.pick_from(d); });
  connect(to_, &QDateEdit::dateChanged, this, [this](QDate d) { form_.pick_to(d); });
  connect(upper_, &AmountBox::edited, this, [this](double v) { form_.set_upper(v); });
  connect(lower_, &AmountBox::edited, this, [this](double v) { form_.set_lower(v); });
  connect(print_, &QToolButton::clicked, this, &lsettle::print);

  show_form();
  adjustSize();
}

// Defined here because the header just forward-declares WaitUi and ProgramStarter, and deleting
// through the unique_ptr members needs the complete types.
lsettle::~lsettle() = default;

// Each argument is handled on its own, so a test can replace one and keep the other real. The real
// objects are created on first need and kept, so switching back later reuses them. Afterwards
// wait_ and starter_ are not null, which print() relies on when it dereferences them.
void lsettle::set_print_seams(printjob::WaitUi* wait, printjob::ProgramStarter* starter) {
  if (!wait) {
    if (!own_wait_) own_wait_ = std::make_unique<printjob::GuiWaitUi>();
    wait = own_wait_.get();
  }
  if (!starter) {
    if (!own_starter_) own_starter_ = std::make_unique<printjob::QtProgramStarter>();
    starter = own_starter_.get();
  }
  wait_ = wait;
  starter_ = starter;
}

// The kind must be one of the enum's values; the index is not checked.
QRadioButton* lsettle::report_button(ReportKind kind) const { return report_buttons_[size_t(kind)]; }
QRadioButton* lsettle::period_button(PeriodKind kind) const { return period_buttons_[size_t(kind)]; }

// Copies the whole form state into the controls, whatever changed, because one choice can affect
// several of them. For example, choosing the monthly kind changes both dates and also shows the
// to-date and the tilde.
void lsettle::show_form() {
  const Shown& s = form_.shown();
  {
    const QSignalBlocker b1(list_);
    // The list is refilled just when its contents differ. Both report kinds offer two items, so
    // the count alone cannot tell them apart and the first text decides: "직원별" against "매상액". On
    // the first call the count is 0 against 2, which fills the empty box.
    if (list_->count() != form_.list_items().size() ||
        list_->itemText(0) != form_.list_items().value(0)) {
      list_->clear();
      list_->addItems(form_.list_items());
    }
    list_->setCurrentIndex(form_.list_index());
    const QSignalBlocker b2(sales_);
    sales_->setCurrentIndex(form_.sales_index());
    // Dates set here are the form's own; only the user's picks go back.
    const QSignalBlocker b3(from_);
    const QSignalBlocker b4(to_);
    from_->setDate(form_.from());
    to_->setDate(form_.to());
  }
  report_buttons_[size_t(form_.report_kind())]->setChecked(true);
  period_buttons_[size_t(form_.period_kind())]->setChecked(true);
  upper_->set_value(form_.upper());
  lower_->set_value(form_.lower());

  sales_->setVisible(s.sales_choice);
  period_group_->setVisible(s.period_kind);
  previous_->setVisible(s.steps);
  next_->setVisible(s.steps);
  from_->setVisible(s.from);
  tilde_->setVisible(s.tilde);
  to_->setVisible(s.to);
  for (QWidget* w : std::vector<QWidget*>{upper_, lower_, upper_label_, lower_label_}) w->setVisible(s.bounds);
}

// A window can be shown many times, but it is placed on the first show alone. After being hidden
// it comes back where the user left it.
void lsettle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // Centred on the screen it opens on.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // The frame includes the title bar, so the window is centred as the user sees it. With 1920 by
    // 1040 available from the origin, a 600 by 400 frame lands at 660, 320.
    QRect r = frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }
}

void lsettle::print() {
  // The wait inside runs a local event loop: a second press must not start
  // a second job inside the first.
  if (printing_) return;
  printing_ = true;
  printjob::JobWriter writer({folder_, cuser_}, *wait_, *starter_);
  // An empty review_ means no test has set one, so the rows open in the modal table window with
  // this screen as its parent.
  ReviewRows review = review_ ? review_ : ReviewRows([this](xbase::Cursor& rows) { show_job_table(rows, this); });
  // The call returns after any wait and any review window, and the result is kept for
  // last_result().
  last_ = print_statement(form_, tables_, writer, review);
  printing_ = false;

  switch (last_.outcome) {
    case printjob::WriteOutcome::started:
    case printjob::WriteOutcome::dropped_escape:
    case printjob::WriteOutcome::dropped_busy:
      break;  // dropped jobs go without a word
    // The failures share one warning, and the writer's message tells them apart.
    case printjob::WriteOutcome::table_failed:
    case printjob::WriteOutcome::text_failed:
    case printjob::WriteOutcome::start_failed:
    case printjob::WriteOutcome::print_program_gone:
      tell(QStringLiteral("결산서: ") + last_.message, brand::krin, Icon::warning, 0, this);
      break;
  }
}

}  // namespace velmo
