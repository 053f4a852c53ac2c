/*
 * Runs the main front-desk screen on top of a FrontDesk that does the bookkeeping. A typed or
 * handed-back number goes through enter_number(), which loads the customer and visit and then
 * repaints labels, lists and totals. Orders, moves, service ticks and deletions change the tables
 * through the desk first; grids and totals are refreshed afterwards, because they read the same
 * cursors and rows. The number box falls back to the desk's last confirmed number whenever typing
 * is abandoned or a load does not succeed. Course, history and designer windows open from here,
 * and card polling follows the box's focus.
 */
#include "frontdesk/hall1.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "common/cp949.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/program_folder.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1_card.h"
#include "common/build_info.h"
#include "common/ui/input_guard.h"
#include "common/ui/message.h"
#include "frontdesk/menu2.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/screens.h"

namespace velmo {
namespace {

// Widths fit two lists, the arrows and the designer panel on a 1024-wide
// screen; on wider screens the course column takes the room.
std::vector<GridColumn> line_columns() {
  // Positions matter: build() stretches column 0, and a click on column 2, the worker, opens the
  // designer window. Moving a column means changing both places.
  return {
      {QStringLiteral("코스(메뉴)"), "menu", GridColumn::text, false, 140},
      {QStringLiteral("요금"), "price", GridColumn::amount, false, 78},
      {QStringLiteral("담당"), "worker", GridColumn::text, false, 72},
      {QStringLiteral("(분)"), "time", GridColumn::number, false, 40},
      {QStringLiteral("Sv"), "service", GridColumn::check, true, 32},
  };
}
// The column widths add up to 362, plus 4 to spare; keep the sum in step with line_columns(). Two
// lists of 366, arrows of 44, two gaps of 6, the gap of 8, the panel of 200 and margins of 20 make
// 1016, which still fits 1024.
constexpr int kListWidth = 140 + 78 + 72 + 40 + 32 + 4;
// The room below the lists for the course selection and the visit history.
constexpr int kWindowRoomHeight = 360;

// The button takes no focus, so a click leaves the keyboard in the number box or list where it was
// and does not set off the box's focus-out handling. The object name is what button() searches
// for.
QPushButton* picture_button(QWidget* parent, const char* name, const QString& glyph,
                            const QString& tip = {}) {
  auto* b = new QPushButton(glyph, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(tip);
  b->setFixedSize(44, 36);
  QFont f = b->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  b->setFont(f);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QLabel* value_label(QWidget* parent, int width) {
  auto* l = new QLabel(parent);
  l->setMinimumWidth(width);
  l->setFrameShape(QFrame::StyledPanel);
  l->setFrameShadow(QFrame::Sunken);
  l->setStyleSheet(QStringLiteral("background: white; padding: 2px 6px;"));
  return l;
}

// The number box: black text while typed, white on dark once confirmed.
const char* kTyping = "QLineEdit { color: black; background: white; }";
const char* kConfirmed = "QLineEdit { color: white; background: #22446e; }";

}  // namespace

// desk_ is built from t_, so t_ must be declared before it in the class, whatever order is written
// here. The window deletes itself when closed, so it has to be created with new. In the body the
// widgets must exist before anything fills them, and the card terminal comes last because
// Hall1Card receives this object.
hall1::hall1(Hall1Tables tables, QString own_shop, QString cuser, QWidget* parent)
    : QWidget(parent),
      t_(tables),
      cuser_(std::move(cuser)),
      desk_(FrontTables{t_.member1, t_.card, t_.work1, t_.work2}, std::move(own_shop), today_text()) {
  setObjectName(QStringLiteral("hall1"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("고객번호:"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  // The lists show nothing before their grids read them: a grid made over
  // the unfiltered cursors would walk every order line there is.
  desk_.show_no_lines();
  build();

  // Opening: today, the background, the designer panel, empty lists.
  if (QFile::exists(path(QStringLiteral("image\\velmo.jpg"))))
    background_.load(path(QStringLiteral("image\\velmo.jpg")));
  else if (QFile::exists(path(QStringLiteral("install\\velmo.jpg"))))
    background_.load(path(QStringLiteral("install\\velmo.jpg")));
  load_designer_panel();
  desk_.show_no_lines();
  refresh_lists();
  show_customer_labels(false);
  show_totals();

  minute_timer_.setInterval(60 * 1000);
  connect(&minute_timer_, &QTimer::timeout, this, &hall1::minute_passed);
  minute_timer_.start();
  // The card terminal: set up and probed.
  card_ = std::make_unique<Hall1Card>(*this, t_.hancode);
  card_->open();
}

hall1::~hall1() {
  // The course and history windows were given this screen, so they are deleted first, while its
  // members still exist; members are destroyed only after this body has run.
  if (menu2_) delete menu2_.data();
  if (menu3_) delete menu3_.data();
}

void hall1::build() {
  QFont base(QStringLiteral("NanumGothic"), 10);
  // Set before any child is made: picture_button() adds 4 points to the font a new button
  // inherits, so 10 here gives glyphs of 14.
  setFont(base);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(10);

  // --- customer row
  auto* top = new QHBoxLayout;
  auto* caption = new QLabel(QStringLiteral("고객번호:"), this);
  QFont big = base;
  big.setPointSize(13);
  big.setBold(true);
  caption->setFont(big);
  top->addWidget(caption);
  number_frame_ = new QFrame(this);
  number_frame_->setObjectName(QStringLiteral("number_frame"));
  number_frame_->setStyleSheet(QStringLiteral(
      "#number_frame { border: 2px solid #22446e; border-radius: 10px; background: #dfe7f1; }"));
  auto* fl = new QHBoxLayout(number_frame_);
  fl->setContentsMargins(8, 4, 4, 4);
  number_ = new QLineEdit(number_frame_);
  number_->setObjectName(QStringLiteral("number"));
  number_->setFont(big);
  guard_box(number_, TextRule{10, true});  // a customer number: nothing the code page cannot hold
  number_->setFixedWidth(110);
  number_->setAlignment(Qt::AlignCenter);
  number_->setStyleSheet(QString::fromLatin1(kTyping));
  number_->installEventFilter(this);
  fl->addWidget(number_);
  auto* search = new QPushButton(QStringLiteral("..."), number_frame_);
  search->setObjectName(QStringLiteral("search"));
  search->setFixedWidth(34);
  fl->addWidget(search);
  // This filter sees presses on the frame itself, meaning the margin around the box and the
  // button; they start the customer search just as the button does.
  number_frame_->installEventFilter(this);
  top->addWidget(number_frame_);
  // Whom the desk has loaded, beside the number.
  name_ = value_label(this, 120);
  name_->setObjectName(QStringLiteral("customer_name"));
  name_->setFont(big);
  name_->setToolTip(QStringLiteral("불러온 고객"));
  top->addWidget(name_);
  auto* detail = new QPushButton(QStringLiteral("고객상세정보"), this);
  detail->setObjectName(QStringLiteral("detail"));
  auto* fresh = new QPushButton(QStringLiteral("고객신규등록"), this);
  fresh->setObjectName(QStringLiteral("new_customer"));
  for (auto* b : {detail, fresh}) {
    b->setMinimumHeight(34);
    b->setMinimumWidth(110);
    top->addWidget(b);
  }
  top->addStretch(1);
  // Starts on today, the same day the constructor gave the desk. The dateChanged handler is
  // connected later and fires only on a change, so the two starting values have to agree by
  // themselves.
  date_ = new QDateEdit(QDate::currentDate(), this);
  date_->setObjectName(QStringLiteral("work_date"));
  date_->setCalendarPopup(true);
  date_->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
  date_->setMinimumWidth(120);
  top->addWidget(date_);
  root->addLayout(top);

  // --- customer labels, counter and total
  auto* info = new QHBoxLayout;
  info->setSpacing(8);
  const char* names[] = {"등록일", "최근이용일", "보너스잔액"};
  // Addresses of the members, so the loop can create the three labels and store each in its field.
  // Captions and fields must stay in the same order; index 2, the bonus balance, is right-aligned
  // as an amount.
  QLabel** values[] = {&date1_, &date2_, &bonus_};
  for (int i = 0; i < 3; ++i) {
    info->addWidget(new QLabel(QString::fromUtf8(names[i]), this));
    *values[i] = value_label(this, 96);
    if (i == 2) (*values[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    info->addWidget(*values[i]);
    info->addSpacing(12);
  }
  info->addStretch(1);
  remaining_ = new QLineEdit(this);
  remaining_->setObjectName(QStringLiteral("remaining"));
  remaining_->setReadOnly(true);
  remaining_->setFocusPolicy(Qt::NoFocus);
  remaining_->setFont(big);
  remaining_->setAlignment(Qt::AlignCenter);
  remaining_->setFixedWidth(90);
  remaining_->setToolTip(QStringLiteral("남은 작업시간 (시:분)"));
  info->addWidget(remaining_);
  total_ = value_label(this, 140);
  total_->setObjectName(QStringLiteral("total"));
  total_->setFont(big);
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  total_->setToolTip(QStringLiteral("이번 방문 합계"));
  info->addWidget(total_);
  root->addLayout(info);

  // --- lists, arrows and the designer panel
  auto* middle = new QHBoxLayout;
  middle->setSpacing(8);
  auto* lists = new QGridLayout;
  lists->setHorizontalSpacing(6);
  auto* order_bar = new QHBoxLayout;
  auto* add = picture_button(this, "add", QStringLiteral("+"), QStringLiteral("코스(메뉴)선택"));
  auto* history = new QPushButton(QStringLiteral("방문자료"), this);
  history->setObjectName(QStringLiteral("history"));
  history->setMinimumHeight(36);
  history->setFocusPolicy(Qt::NoFocus);
  auto* done = picture_button(this, "done", QStringLiteral("✔"), QStringLiteral("결재 작업을 마침니다"));
  order_bar->addWidget(add);
  order_bar->addWidget(history);
  order_bar->addStretch(1);
  order_bar->addWidget(done);
  lists->addLayout(order_bar, 0, 0, 1, 3);

  // Each grid reads through the very cursor the desk works on. The desk's line operations act on
  // that cursor's current row, so no row number has to be passed along from the grid.
  waiting_ = new CursorGrid(&t_.work1, line_columns(), this);
  waiting_->setObjectName(QStringLiteral("waiting"));
  finished_ = new CursorGrid(&t_.work2, line_columns(), this);
  finished_->setObjectName(QStringLiteral("finished"));
  for (CursorGrid* g : {waiting_, finished_}) {
    // Cells cannot be edited in place. The service box reports through check_toggled and the
    // worker through cell_clicked, so changes pass through the desk and the totals stay right.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setMinimumWidth(kListWidth);
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  lists->addWidget(waiting_, 1, 0);
  auto* arrows = new QVBoxLayout;
  arrows->addStretch(1);
  auto* right = picture_button(this, "right", QStringLiteral("▶"), QStringLiteral("작업 완료로 옮깁니다"));
  auto* left = picture_button(this, "left", QStringLiteral("◀"), QStringLiteral("대기로 되돌립니다"));
  arrows->addWidget(right);
  arrows->addWidget(left);
  arrows->addStretch(1);
  lists->addLayout(arrows, 1, 1);
  lists->addWidget(finished_, 1, 2);
  auto* del_wait = picture_button(this, "delete_waiting", QStringLiteral("✖"),
                                  QStringLiteral("주문 메뉴를 삭제합니다"));
  auto* del_done = picture_button(this, "delete_finished", QStringLiteral("✖"),
                                  QStringLiteral("주문 메뉴를 삭제합니다"));
  lists->addWidget(del_wait, 2, 0, Qt::AlignLeft);
  lists->addWidget(del_done, 2, 2, Qt::AlignLeft);
  // Below the lists: the room the course selection (under the waiting list)
  // and the visit history (under the finished list) open in, so neither
  // covers a list.
  window_room_ = new QWidget(this);
  window_room_->setObjectName(QStringLiteral("window_room"));
  window_room_->setFixedHeight(kWindowRoomHeight);
  // An empty placeholder that only reserves the height which room_beside() measures; mouse presses
  // pass through it to the screen.
  window_room_->setAttribute(Qt::WA_TransparentForMouseEvents);
  lists->addWidget(window_room_, 3, 0, 1, 3);
  lists->setRowStretch(1, 1);
  middle->addLayout(lists, 1);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("designer_panel"));
  panel->setStyleSheet(QStringLiteral(
      "#designer_panel { background: rgba(255,255,255,225); border: 1px solid #9aa9bb; "
      "border-radius: 6px; }"));
  panel->setFixedWidth(200);
  auto* pl = new QGridLayout(panel);
  auto* head = new QLabel(QStringLiteral("Designer profile"), panel);
  head->setFont(big);
  auto* pick = new QPushButton(QStringLiteral("..."), panel);
  pick->setObjectName(QStringLiteral("designer"));
  pick->setFixedWidth(34);
  pl->addWidget(head, 0, 0, 1, 2);
  pl->addWidget(pick, 0, 2, Qt::AlignRight);
  photo_ = new QLabel(panel);
  photo_->setObjectName(QStringLiteral("photo"));
  photo_->setFixedSize(120, 150);
  photo_->setAlignment(Qt::AlignCenter);
  pl->addWidget(photo_, 1, 0, 1, 3, Qt::AlignHCenter);
  const char* captions[] = {"성명:", "직책:", "전공:", "경력:", "", ""};
  // Label 0 takes the name and labels 1 to 5 the notes, as show_designer() fills them. Grid rows
  // start at 2 because the heading is in row 0 and the photo in row 1. The last two notes have no
  // caption.
  for (int i = 0; i < 6; ++i) {
    if (captions[i][0]) pl->addWidget(new QLabel(QString::fromUtf8(captions[i]), panel), i + 2, 0);
    designer_[size_t(i)] = new QLabel(panel);
    designer_[size_t(i)]->setWordWrap(true);
    pl->addWidget(designer_[size_t(i)], i + 2, 1, 1, 2);
  }
  pl->setColumnStretch(1, 1);
  pl->setColumnStretch(2, 1);
  // The panel takes what its texts need; the background shows below it.
  auto* side = new QVBoxLayout;
  side->addWidget(panel);
  side->addStretch(1);
  middle->addLayout(side);
  root->addLayout(middle, 1);

  connect(number_, &QLineEdit::returnPressed, this, &hall1::enter_number);
  connect(search, &QPushButton::clicked, this, [this] {
    search_customer();
  });
  connect(detail, &QPushButton::clicked, this, [this] {
    // Only on a loaded customer: member1 may still stand on the last one.
    if (!desk_.loaded()) return;
    if (std::function<void()> f = record_opener()) f();
  });
  connect(fresh, &QPushButton::clicked, this, &hall1::new_customer);
  connect(add, &QPushButton::clicked, this, &hall1::toggle_selection);
  connect(history, &QPushButton::clicked, this, &hall1::toggle_history);
  connect(done, &QPushButton::clicked, this, [this] {
    // Checkout needs a usable number in the box as well as a loaded customer: for an empty box,
    // "0" or letters customer_number() gives an empty string and the click is ignored. An opener
    // set on this screen takes the place of the card terminal's checkout.
    if (customer_number(number_->text()).isEmpty() || !desk_.loaded()) return;
    if (openers.checkout) openers.checkout();
    else card_->open_checkout();
  });
  connect(right, &QPushButton::clicked, this, &hall1::move_right);
  connect(left, &QPushButton::clicked, this, &hall1::move_left);
  connect(del_wait, &QPushButton::clicked, this, [this] { delete_line(Lines::waiting); });
  connect(del_done, &QPushButton::clicked, this, [this] { delete_line(Lines::finished); });
  connect(pick, &QPushButton::clicked, this, [this] { open_designer_window(QStringLiteral("profile")); });
  connect(date_, &QDateEdit::dateChanged, this, [this](QDate d) { desk_.set_work_date(date_text(d)); });
  for (CursorGrid* g : {waiting_, finished_}) {
    // The handlers copy this value and the grid pointer, because both loop variables end with each
    // turn while the handlers live on.
    const Lines which = g == waiting_ ? Lines::waiting : Lines::finished;
    connect(g, &CursorGrid::check_toggled, this, [this, which, g](int, bool checked) {
      // Only unticking is checked, since it puts the line back among the charged ones; ticking
      // takes a line out of the totals. A refused untick writes nothing, so the refresh reads the
      // old value back.
      if (!checked && !desk_.untick_fits(which)) {
        refuse_past_limit(desk_.line_menu(which).trimmed());
        g->refresh();  // the box shows the tick again
        return;
      }
      report(desk_.set_service(which, checked), "service");
      g->refresh();
      show_totals();
    });
    connect(g, &CursorGrid::cell_clicked, this, [this, which](int column) {
      // Column 2 is the worker. Without a current line there would be nothing for the chosen name
      // to go to, so the click is ignored.
      if (column == 2 && desk_.has_line(which))
        open_designer_window(which == Lines::waiting ? QStringLiteral("work1") : QStringLiteral("work2"));
    });
  }
}

QRect hall1::room_beside(Lines which) const {
  // Left: under the waiting list and the arrows; right: under the finished
  // list. In global coordinates, inside the screen.
  const QRect room(window_room_->mapToGlobal(QPoint(0, 0)), window_room_->size());
  // The finished list's left edge divides the room. With the room from x 10 and the split at 420,
  // the left part runs from 10 to 416 and the right part starts at 420, leaving three pixels
  // between them. A screen too small for the room cuts the result down.
  const int split = finished_->mapToGlobal(QPoint(0, 0)).x();
  QRect r = which == Lines::waiting ? QRect(QPoint(room.left(), room.top()), QPoint(split - 4, room.bottom()))
                                    : QRect(QPoint(split, room.top()), room.bottomRight());
  if (const QScreen* sc = screen()) r = r.intersected(sc->availableGeometry());
  return r;
}

void hall1::place_beside_lists(QWidget* window, Lines which) const {
  const QRect r = room_beside(which);
  // The window manager's frame (title bar, border) is part of the room.
  QMargins frame(2, 26, 2, 2);  // until the window manager has framed it
  if (window->isVisible()) {
    const QRect f = window->frameGeometry(), g = window->geometry();
    frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  }
  // resize() sets the inside of the window while move() places its frame, so the frame is taken
  // off the size only. A room of 420 by 360 with the assumed frame gives 416 by 332. Below 200 the
  // window stops shrinking and may reach outside the room.
  window->resize(std::max(200, r.width() - frame.left() - frame.right()),
                 std::max(200, r.height() - frame.top() - frame.bottom()));
  window->move(r.topLeft());
}

QPushButton* hall1::button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

// A window that exists but is no longer visible counts as closed, so toggle_selection() makes a
// new one instead of reviving it. The cast relies on toggle_selection() storing a menu2 here.
menu2* hall1::selection() const {
  return menu2_ && menu2_->isVisible() ? static_cast<menu2*>(menu2_.data()) : nullptr;
}
menu3* hall1::history() const {
  return menu3_ && menu3_->isVisible() ? static_cast<menu3*>(menu3_.data()) : nullptr;
}

// This screen's own openers first (tests, other wiring), then the menu's.
std::function<void()> hall1::record_opener() const {
  if (openers.customer_record) return openers.customer_record;
  // The qualification is needed: inside the class the member openers hides the function of the
  // same name.
  return velmo::openers().customer_record;
}

void hall1::search_customer() {
  if (openers.customer_search) openers.customer_search();
  else if (velmo::openers().customer_search) velmo::openers().customer_search();
}

// Callers may pass every status, since an ok one returns at once. A failure goes to exactly one
// place: the screen's own error hook, else the application's handler, else a message box here.
void hall1::report(const xbase::Status& st, const char* method) {
  if (st.ok()) return;
  if (openers.error) {
    openers.error(st, method);
    return;
  }
  if (main_app* app = oapp()) {
    app->Error(st, errors::Doing::write, method, 0);
    return;
  }
  // Both values go into one arg() call, so a percent sign followed by a digit inside the error
  // text is not taken for another placeholder.
  tell(QStringLiteral("자료를 처리하지 못했습니다.\n%2 (hall1.%1)")
           .arg(QString::fromLatin1(method), QString::fromStdString(errors::user_message(st))),
       brand::orvane, Icon::critical, 0, this);
}

// Walks member2 row by row and shows the first one whose name equals the saved designer, compared
// in the code page of the table. The filter and order set here stay on the shared cursor
// afterwards. With no saved name or no match the panel is left as it was.
void hall1::load_designer_panel() {
  const QString name = settings::designer(cuser_);
  if (name.isEmpty()) return;
  xbase::Cursor& c = t_.member2;
  c.clear_filter();
  c.set_order("");
  const std::string wanted = cp949::to_std(name);
  for (c.first(); row::on_row(c); c.next()) {
    if (xbase::text_equal(c.text("name"), wanted)) {
      show_designer(designer_profile(c));
      return;
    }
  }
}

namespace {
// Profile lines are often long runs of Hangul without a blank, where a label
// finds no place to break: a zero-width space between two letters gives it
// one everywhere, so the line wraps inside the panel instead of being cut.
QString breakable(const QString& text) {
  // For three letters ABC the result is A, break, B, break, C; next to a blank nothing is added,
  // as the line can wrap there already. No break goes after a high surrogate, which would split
  // one character in two.
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    out += text[i];
    if (i + 1 < text.size() && !text[i].isSpace() && !text[i + 1].isSpace() && !text[i].isHighSurrogate())
      out += QChar(0x200B);
  }
  return out;
}
}  // namespace

// Besides filling the panel, this sets designer_name_, which order_course() writes as the worker
// of each later order. The tooltips get the notes without the added break characters.
void hall1::show_designer(const DesignerProfile& p) {
  designer_name_ = p.name;
  designer_[0]->setText(p.name);
  for (size_t i = 0; i < 5; ++i) {
    designer_[i + 1]->setText(breakable(p.notes[i]));
    designer_[i + 1]->setToolTip(p.notes[i]);
  }
  photo_->clear();
  if (p.photo.isEmpty()) {
    photo_->hide();
    return;
  }
  QPixmap pm(path(QStringLiteral("image\\") + p.photo));
  if (pm.isNull()) {
    // The named photo is not in image\: say so instead of an empty hole.
    photo_->setText(QStringLiteral("사진 없음"));
    photo_->setStyleSheet(QStringLiteral("color: #777; border: 1px dashed #aaa;"));
  } else {
    // Clears the dashed border and grey text that an earlier profile without a readable photo may
    // have left on the label.
    photo_->setStyleSheet({});
    photo_->setPixmap(pm.scaled(photo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  photo_->show();
}

// List 1 is the waiting list and any other value the finished one. The name goes to the line that
// is current now, when the designer window answers.
void hall1::set_line_designer(int list, const QString& name) {
  const Lines which = list == 1 ? Lines::waiting : Lines::finished;
  report(desk_.set_worker(which, name), "worker");
  CursorGrid* g = list == 1 ? waiting_ : finished_;
  g->refresh();
  g->setFocus();
}

// enter_number() has to come last. Giving the box the focus switches it to the typing style and
// starts card polling, and enter_number() then stops the polling and sets the confirmed style. The
// shop must be pending before the load begins.
void hall1::load_customer(const QString& pending_shop, const QString& number) {
  desk_.set_pending_shop(pending_shop);
  number_->setText(number);
  number_->setFocus();
  enter_number();
}

// With loaded true it reads member1's current row, so the desk must already have placed that
// cursor on the customer.
void hall1::show_customer_labels(bool loaded) {
  if (!loaded) {
    name_->clear();
    date1_->clear();
    date2_->clear();
    bonus_->clear();
    return;
  }
  name_->setText(row::text(t_.member1, "name"));
  date1_->setText(row::text(t_.member1, "date1"));
  date2_->setText(row::text(t_.member1, "date2"));
  bonus_->setText(amount_text(double(row::number(t_.member1, "bounus"))));
}

// Called after each change to lines or customer. Without a customer the total is a plain 0, and
// the visit row is not consulted.
void hall1::show_totals() {
  remaining_->setText(desk_.remaining_display());
  total_->setText(desk_.loaded() ? amount_text(double(desk_.visit_price())) : QStringLiteral("0"));
}

void hall1::refresh_lists() {
  waiting_->refresh();
  finished_->refresh();
}

// Every way of confirming a number ends here: Enter in the box and load_customer(). The desk does
// the load and the result decides what is repainted. Only cleared and loaded touch the labels and
// lists; failed and not_found leave the previous customer on the screen and put the last confirmed
// number back.
void hall1::enter_number() {
  stop_card_polling();
  number_->setStyleSheet(QString::fromLatin1(kConfirmed));
  const FrontDesk::LoadResult r = desk_.load(number_->text());
  report(r.status, "enter_number");
  switch (r.what) {
    case FrontDesk::Load::cleared:
      number_->clear();
      show_customer_labels(false);
      refresh_lists();
      // Both windows belong to the customer who is now gone, so they close with the lists.
      if (menu2_) menu2_->close();
      if (menu3_) menu3_->close();
      show_totals();
      return;
    case FrontDesk::Load::failed:
      // The desk keeps its last confirmed number when a store call fails. Selecting it lets the
      // next digits replace it rather than join it.
      number_->setText(desk_.last_number());
      number_->selectAll();
      return;
    case FrontDesk::Load::not_found: {
      tell(QStringLiteral("정보가 없습니다."), brand::orvane, Icon::critical, 2000, this);
      number_->setText(desk_.last_number());
      number_->selectAll();
      return;
    }
    case FrontDesk::Load::loaded:
      break;
  }
  number_->setText(desk_.last_number());
  // Typing on in the box starts the next number.
  number_->selectAll();
  show_customer_labels(true);
  refresh_lists();
  show_totals();
  if (r.lists_empty) {
    toggle_selection();
    toggle_history();
  }
  // A history window still open from the previous customer has to move on to the visit just
  // loaded.
  if (menu3* h = history()) h->follow_visit();
}

// Closes the window when it is showing, otherwise opens a new one, but only with a number in the
// box and a loaded customer. The window is registered and announced before it is shown, so
// listeners get it first.
void hall1::toggle_selection() {
  if (selection()) {
    menu2_->close();
    return;
  }
  if (number_->text().trimmed().isEmpty() || !desk_.loaded()) return;
  auto* w = new menu2(this);
  menu2_ = w;
  screens().menu2 = w;
  emit window_opened(QStringLiteral("menu2"), w);
  w->show();
  w->raise();
}

// Works like toggle_selection(), with one more step: follow_visit() runs before show(), so the
// window is already on the current visit when it appears.
void hall1::toggle_history() {
  if (history()) {
    menu3_->close();
    return;
  }
  if (number_->text().trimmed().isEmpty() || !desk_.loaded()) return;
  auto* w = new menu3(this);
  menu3_ = w;
  screens().menu3 = w;
  emit window_opened(QStringLiteral("menu3"), w);
  w->follow_visit();
  w->show();
}

// The visit row holds at most 9,999,999 in its price and bonus.
void hall1::refuse_past_limit(const QString& menu) {
  tell(QStringLiteral("%1: 이번 방문의 합계가 9,999,999원을 넘게 됩니다!!\n"
                      "합계를 넘기는 주문은 받을 수 없습니다. 먼저 결재를 마쳐 주세요.")
           .arg(menu),
       brand::orvane, Icon::warning, 0, this);
}

// The line gets the designer shown in the panel as its worker. With 9,990,000 already charged, a
// course of 10,000 would make 10,000,000, one past the limit, and is refused before the desk is
// asked to write. Only the waiting grid needs a refresh, because new lines start there.
void hall1::order_course(const Course& course) {
  if (!desk_.order_fits(course)) {
    refuse_past_limit(course.menu.trimmed());
    return;
  }
  report(desk_.order(course, designer_name_), "select");
  waiting_->refresh();
  show_totals();
}

void hall1::new_customer() {
  Message question;
  question.text = QStringLiteral("새로운 고객을 등록합니다!!");
  question.title = maker_web();
  question.buttons = Buttons::ok_cancel;
  question.icon = Icon::question;
  if (ask(question, this) != Answer::ok) return;
  // Done only after the question is accepted, so cancelling leaves polling and the box untouched.
  // From here a half-typed number is dropped in favour of the last confirmed one.
  stop_card_polling();
  number_->setText(desk_.last_number());
  QString number;
  const xbase::Status st = desk_.add_customer(&number);
  report(st, "new_customer");
  if (!st.ok()) return;
  // An ok status alone does not mean that a row was added: running out of numbers is reported by
  // an empty number, so both must be checked.
  if (number.isEmpty()) {
    // 999999 is taken: the next number would wrap to 000000, which means
    // "no customer".
    tell(QStringLiteral("더 이상 줄 수 있는 고객번호가 없습니다."), brand::orvane, Icon::critical, 0, this);
    return;
  }
  if (std::function<void()> f = record_opener())
    f();  // it hands the customer back when it closes
  else
    load_customer({}, row::text(t_.member1, "id2"));  // no record window in this build: go on at once
}

// The record number is read before the move, because afterwards the waiting cursor no longer
// stands on that line. The finished grid uses it to select the moved line; after a failed move the
// line is not found there and the selection stays. Focus returns to the waiting list so that the
// next line can follow.
void hall1::move_right() {
  if (!desk_.has_line(Lines::waiting)) return;
  const uint32_t moved = t_.work1.recno();
  report(desk_.move_to_finished(), "move_right");
  refresh_lists();
  const int r = finished_->row_of(moved);
  if (r >= 0) {
    finished_->go_row(r);
  }
  show_totals();
  waiting_->setFocus();
}

// The mirror of move_right(): the record number comes from the finished cursor, the waiting grid
// selects the line, and focus stays with the finished list.
void hall1::move_left() {
  if (!desk_.has_line(Lines::finished)) return;
  const uint32_t moved = t_.work2.recno();
  report(desk_.move_to_waiting(), "move_left");
  refresh_lists();
  const int r = waiting_->row_of(moved);
  if (r >= 0) {
    waiting_->go_row(r);
  }
  show_totals();
  finished_->setFocus();
}

// Checks for a line before asking, so that the question always has a menu name to show. Only the
// list concerned is refreshed, but the totals cover both lists and are shown again.
void hall1::delete_line(Lines which) {
  if (!desk_.has_line(which)) return;
  if (!confirm(desk_.line_menu(which) + QStringLiteral("항목을 삭제할까요?"), brand::orvane,
               Icon::question, this))
    return;
  report(desk_.delete_line(which), "delete_line");
  CursorGrid* g = which == Lines::waiting ? waiting_ : finished_;
  g->refresh();
  show_totals();
  g->setFocus();
}

// The timer runs without a customer too, so the tick reaches the desk every time, while the
// display is rewritten only when someone is loaded.
void hall1::minute_passed() {
  desk_.tick_minute();
  if (desk_.loaded()) remaining_->setText(desk_.remaining_display());
}

// The designer window may outlive this screen, so its callback holds a guarded pointer and returns
// null once the screen is gone. The mode tells where the pick goes: "profile" from the panel,
// "work1" or "work2" from a line's worker cell.
void hall1::open_designer_window(const QString& mode) {
  QPointer<hall1> self(this);
  auto* w = new member2(mode, t_.member2, cuser_, [self]() -> DesignerDesk* { return self.data(); });
  screens().member2 = w;
  emit window_opened(QStringLiteral("member2"), w);
  w->show();
  w->raise();
  w->activateWindow();
}

// Watches the number box and its frame. Focus-in and focus-out return to normal handling so that
// the box still does its own work; only the two mouse cases are swallowed with true.
bool hall1::eventFilter(QObject* o, QEvent* e) {
  if (o == number_) {
    if (e->type() == QEvent::FocusIn) {
      number_->setStyleSheet(QString::fromLatin1(kTyping));
      // With a customer loaded, typing starts a new number instead of
      // adding to the one shown (selected once a click has placed the caret).
      if (desk_.loaded())
        QTimer::singleShot(0, number_, [box = number_] {
          if (box->hasFocus()) box->selectAll();
        });
      // Polling runs only while the box has the focus; focus-out, enter_number() and
      // new_customer() stop it.
      start_card_polling();
    } else if (e->type() == QEvent::MouseButtonPress && number_->hasFocus() && !number_->text().isEmpty() &&
               number_->text() == desk_.last_number()) {
      // A click into the box that has the focus already (no focus-in to
      // select it) while it shows the confirmed number would put the caret
      // inside that number, and the digits typed next would join it: a
      // wrong customer loaded without a word. The click selects it instead.
      number_->selectAll();
      return true;
    } else if (e->type() == QEvent::FocusOut) {
      stop_card_polling();
      // Digits typed but not confirmed with Enter are thrown away, so a box without focus shows
      // the loaded customer or nothing.
      number_->setText(desk_.last_number());
      number_->setStyleSheet(QString::fromLatin1(desk_.loaded() ? kConfirmed : kTyping));
    }
  } else if (o == number_frame_ && e->type() == QEvent::MouseButtonPress) {
    search_customer();
    return true;
  }
  return QWidget::eventFilter(o, e);
}

void hall1::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // Focus given to the screen itself passes to the number box, but only while the box is empty.
  if (number_->text().isEmpty()) number_->setFocus();
}

void hall1::changeEvent(QEvent* e) {
  // The same event arrives when the window loses activation, so isActiveWindow() is tested before
  // the focus is taken.
  QWidget::changeEvent(e);
  // Back at the desk with no customer: the number box is where typing goes.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && number_->text().isEmpty())
    number_->setFocus();
}

void hall1::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The picture is stretched to the whole window without keeping its proportions. It stays null
  // when neither file exists or loading fails, and a plain colour is painted instead.
  if (!background_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), background_);
  }
  else
    p.fillRect(rect(), QColor(0xe9, 0xee, 0xf4));
  // The fixed single border of the screen.
  p.setPen(QColor(0x6b, 0x7a, 0x8c));
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size: at a
  // width of 1024 the line would fall on x 1024, outside the window, so the size is reduced by one
  // to reach 1023.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QWidget::paintEvent(e);
}

}  // namespace velmo
