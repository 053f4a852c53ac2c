#include "frontdesk/ctmoney.h"

#include <filesystem>

#include "datastore/check/settlement_journal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "bonuscard/cardstation.h"
#include "bonuscard/ledger_store.h"
#include "common/cp949.h"
#include "common/numbers.h"
#include "common/ui/message.h"
#include "shell/errors.h"
#include "common/ui/window_place.h"
#include "frontdesk/hall1.h"
#include "frontdesk/rowtext.h"
#include "settings/config_rows.h"

namespace velmo {
namespace {

// The done button's picture: a check mark on a round green face.
QIcon done_picture() {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x2e, 0x8b, 0x57));
  p.setPen(QPen(QColor(0x1d, 0x5e, 0x3a), 2));
  p.drawEllipse(QRectF(2, 2, 36, 36));
  QPainterPath tick;
  tick.moveTo(11, 21);
  tick.lineTo(18, 28);
  tick.lineTo(30, 13);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(tick);
  return QIcon(pm);
}

// Shown text of the change box: up to 999,999 (and the minus sign of a
// sum still owed); a figure beyond that shows as asterisks, never cut.
QString change_text(double amount) {
  return format_picture(amount, "@Z 999,999").trimmed();
}

// The change box stays blank until cash has been typed: before that the
// figure would only be the price with a minus sign.
QString change_shown(const Checkout& rules) {
  return rules.received() == 0 ? QString() : change_text(rules.change());
}

// Whether `w` is `owner` or one of its dialogs (or theirs), across window
// boundaries, which QWidget::isAncestorOf does not cross.
bool owned_by(const QWidget* w, const QWidget* owner) {
  for (; w; w = w->parentWidget())
    if (w == owner) return true;
  return false;
}

}  // namespace

QString checkout_amount_text(double amount) { return format_picture(amount, "@Z 9,999,999").trimmed(); }

ctmoney::ctmoney(hall1& screen, card::CardStation* station, QWidget* parent)
    : ctmoney(screen, station, settings::config_rows(), parent) {}

ctmoney::ctmoney(hall1& screen, card::CardStation* station, settings::ConfigRows& rows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      screen_(screen),
      station_(station),
      rules_(VisitFigures{screen.tables().card.number("price"), screen.tables().card.number("bounus"),
                          screen.tables().card.number("stock1")}) {
  setObjectName(QStringLiteral("ctmoney"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setWindowTitle(QStringLiteral("결재"));
  visit_recno_ = screen.tables().card.recno();
  member_recno_ = screen.tables().member1.recno();
  build();
  fill_as_opened();
  adjustSize();
  setFixedSize(sizeHint());
  place_window(this, screen.cuser(), QStringLiteral("ctmo"), rows);

  if (station_) {
    // The card questions asked while checkout is open are checkout's.
    station_->set_message_parent(this);
    poller_ = station_->make_checkout_poller(this);
    connect(poller_.get(), &card::CardPoller::card_noticed, this, &ctmoney::cardread);
    poller_->start();  // only while the terminal is enabled
  }
}

ctmoney::~ctmoney() {
  if (poller_) poller_->stop();
  if (station_) station_->set_message_parent(&screen_);
}

void ctmoney::build() {
  QFont base(QStringLiteral("NanumGothic"), 11);
  setFont(base);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(14, 12, 14, 12);
  root->setSpacing(8);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(6);

  auto make_box = [this](const char* name, bool editable, int width = 130) {
    auto* b = new QLineEdit(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    b->setFixedWidth(width);
    b->setReadOnly(!editable);
    if (!editable) {
      b->setFocusPolicy(Qt::NoFocus);
      b->setStyleSheet(QStringLiteral("QLineEdit { background: #eef1f5; color: #1b2a3c; }"));
    } else {
      // Typed keys are the only way in: no pasting or dropping of text
      // that would bypass the digit entry.
      b->installEventFilter(this);
      b->setContextMenuPolicy(Qt::NoContextMenu);
      b->setAcceptDrops(false);
    }
    return b;
  };
  shop_ = make_box("shop", false, 70);
  shop_->setAlignment(Qt::AlignCenter);
  number_ = make_box("number", false, 70);
  number_->setAlignment(Qt::AlignCenter);
  carried_ = make_box("carried_over", true);
  used_ = make_box("used", true);
  earned_ = make_box("earned", false);
  balance_ = make_box("balance", false);
  to_pay_ = make_box("to_pay", false);
  received_ = make_box("received", true);
  change_ = make_box("change", false);
  change_->installEventFilter(this);  // a click moves to the received box
  pline_ = make_box("pline", true, 50);
  pline_->setMaxLength(2);

  carried_->setToolTip(QStringLiteral("이월된 보너스 적립금 (고칠 수 있습니다)"));
  used_->setToolTip(QStringLiteral("이번에 사용할 보너스 금액"));
  earned_->setToolTip(QStringLiteral("이번 방문으로 쌓이는 보너스"));
  balance_->setToolTip(QStringLiteral("결재 후 보너스 잔액"));
  to_pay_->setToolTip(QStringLiteral("받을 금액"));
  received_->setToolTip(QStringLiteral("손님께 받은 돈"));
  change_->setToolTip(QStringLiteral("돌려 드릴 돈"));
  pline_->setToolTip(QStringLiteral("카드에 인쇄된 줄 수 (카드를 넣으면 채워집니다)"));

  QFont strong = base;
  strong.setBold(true);
  for (QLineEdit* b : {balance_, to_pay_, change_}) b->setFont(strong);

  int r = 0;
  auto caption = [&](const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    grid->addWidget(l, r, 0);
    return l;
  };
  caption("회원No");
  auto* key = new QHBoxLayout;
  key->setSpacing(4);
  key->addWidget(shop_);
  key->addWidget(new QLabel(QStringLiteral("-"), this));
  key->addWidget(number_);
  key->addStretch(1);
  grid->addLayout(key, r++, 1);
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"이월적립금", carried_}, {"금사용액", used_}, {"금적립금", earned_}, {"보너스잔액", balance_},
      {"결재금액", to_pay_},     {"받은돈", received_}, {"거스름돈", change_}, {"PLine", pline_},
  };
  for (const auto& [text, b] : rows) {
    caption(text);
    grid->addWidget(b, r++, 1, Qt::AlignLeft);
  }
  root->addLayout(grid);

  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("done"));
  done_->setIcon(done_picture());
  done_->setIconSize(QSize(40, 40));
  done_->setFixedSize(56, 50);
  done_->setToolTip(QStringLiteral("결재를 마칩니다"));
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(done_);
  root->addLayout(bottom);
  connect(done_, &QPushButton::clicked, this, &ctmoney::done);

  setTabOrder(carried_, used_);
  setTabOrder(used_, received_);
  setTabOrder(received_, pline_);
  setTabOrder(pline_, done_);
}

QLineEdit* ctmoney::box(BoxId id) const {
  switch (id) {
    case BoxId::shop: return shop_;
    case BoxId::number: return number_;
    case BoxId::carried_over: return carried_;
    case BoxId::used: return used_;
    case BoxId::earned: return earned_;
    case BoxId::balance: return balance_;
    case BoxId::to_pay: return to_pay_;
    case BoxId::received: return received_;
    case BoxId::change: return change_;
    case BoxId::pline: return pline_;
  }
  return nullptr;
}

void ctmoney::fill_as_opened() {
  shop_->setText(row::text(screen_.tables().member1, "id1"));
  number_->setText(row::text(screen_.tables().member1, "id2"));
  rules_.fill_as_opened();
  show_figures();
}

void ctmoney::show_figures() {
  const std::pair<QLineEdit*, double> amounts[] = {
      {carried_, rules_.carried_over()}, {used_, rules_.used()},     {earned_, rules_.earned()},
      {balance_, rules_.balance()},      {to_pay_, rules_.to_pay()}, {received_, rules_.received()},
  };
  for (const auto& [b, v] : amounts) {
    b->setText(checkout_amount_text(v));
    b->setCursorPosition(b->text().size());
  }
  change_->setText(change_shown(rules_));
}

// The editable amount boxes take digits calculator-style; the caret stays
// at the end. Backspace takes the last digit off; other keys that would
// edit the text are refused.
bool ctmoney::amount_key(QLineEdit* b, QKeyEvent* k) {
  const int key = k->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) return false;
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    focusNextChild();
    return true;
  }
  long amount = 0;
  if (b == carried_) amount = long(rules_.carried_over());
  else if (b == used_) amount = long(rules_.used());
  else amount = long(rules_.received());
  const QString text = k->text();
  if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9'))
    amount = digit_entry(amount, text[0].digitValue());
  else if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
    amount = backspace_entry(amount);
  else
    return true;
  if (b == carried_) rules_.set_carried_over(double(amount));
  else if (b == used_) rules_.set_used(double(amount));
  else rules_.set_received(double(amount));
  b->setText(checkout_amount_text(double(amount)));
  b->setCursorPosition(b->text().size());
  if (b == received_) change_->setText(change_shown(rules_));
  return true;
}

void ctmoney::leave(QLineEdit* b) {
  if (b == carried_) {
    rules_.leave_carried_over();
    show_figures();
  } else if (b == used_) {
    if (rules_.leave_used() == Checkout::UsedLeft::refused) {
      // As on opening: a corrected carried-over amount is gone, and the
      // card polling runs again for a card not yet read.
      fill_as_opened();
      if (poller_) poller_->start();
    } else {
      show_figures();
    }
  }
}

bool ctmoney::eventFilter(QObject* o, QEvent* e) {
  auto* b = qobject_cast<QLineEdit*>(o);
  if (b == change_) {
    if (e->type() == QEvent::MouseButtonPress) {
      received_->setFocus();
      return true;
    }
    return false;
  }
  if (!b) return QWidget::eventFilter(o, e);
  if (e->type() == QEvent::KeyPress && b != pline_) return amount_key(b, static_cast<QKeyEvent*>(e));
  if (e->type() == QEvent::KeyPress && b == pline_) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
    const QString t = k->text();
    const bool digit = t.size() == 1 && t[0].isDigit() && t[0].unicode() < 128;
    const bool editing = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete ||
                         k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab ||
                         k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Escape;
    return !(digit || editing);
  }
  if (e->type() == QEvent::FocusIn && b != pline_)
    QTimer::singleShot(0, b, [b] { b->setCursorPosition(b->text().size()); });
  if (e->type() == QEvent::FocusOut) leave(b);
  return QWidget::eventFilter(o, e);
}

void ctmoney::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ctmoney::report(const xbase::Status& st, const char* method) {
  if (st.ok()) return;
  if (screen_.openers.error) {
    screen_.openers.error(st, method);
    return;
  }
  tell(QStringLiteral("자료를 처리하지 못했습니다.\n%2 (ctmoney.%1)")
           .arg(QString::fromLatin1(method), QString::fromStdString(errors::user_message(st))),
       brand::orvane, Icon::critical, 0, this);
}

void ctmoney::cardread() {
  if (!station_ || settled_) return;
  ++busy_;
  const xbase::Cursor& m = screen_.tables().member1;
  card::CheckoutCard customer;
  customer.name = row::bytes(m, "name");
  customer.id1 = row::bytes(m, "id1");
  customer.id2 = row::bytes(m, "id2");
  customer.remake = int(row::number(m, "remake"));
  customer.carried_over = card::whole(rules_.carried_over());
  const card::CheckoutRead r = station_->checkout_cardread(*poller_, customer);
  if (r.result == card::CheckoutRead::Result::lines)
    pline_->setText(QString::fromStdString(card::line_count_text(r.lines)));
  --busy_;
  back_from_own_dialog();
}

// After a question of checkout's own: the desk goes on in checkout. Where
// the window manager handed the focus elsewhere meanwhile, checkout takes it
// back, and a focus loss counts again only once it has had the focus.
void ctmoney::back_from_own_dialog() {
  if (isActiveWindow()) return;
  was_active_ = false;
  raise();
  activateWindow();
}

void ctmoney::done() {
  if (settled_) return;
  // A box still being typed in is left first, as a click elsewhere would.
  if (QWidget* f = focusWidget(); f == carried_ || f == used_) leave(static_cast<QLineEdit*>(f));
  if (!rules_.storable()) {
    // Seven places hold the balance; nothing is settled and the desk can
    // correct the carried-over amount.
    ++busy_;
    tell(QStringLiteral("보너스 잔액이 너무 큽니다!!\n이월적립금을 확인하여 주세요."), brand::orvane, Icon::warning, 0,
         this);
    --busy_;
    carried_->setFocus();
    return;
  }
  ++busy_;
  settled_ = true;
  if (poller_) poller_->stop();
  xbase::Cursor& visit = screen_.tables().card;
  xbase::Cursor& member = screen_.tables().member1;
  const std::string program_dir =
      std::filesystem::path(visit.table().path()).parent_path().parent_path().string();  // card is in workdata
  const bool stored = store_settlement(rules_,
                                       {visit, visit_recno_, member, member_recno_,
                                        dbcheck::settlement_journal_path(program_dir, screen_.cuser().toStdString())},
                                       [this](const xbase::Status& st) { report(st, "done"); });
  // The card is written only over a settlement that is stored; otherwise
  // the card would show a balance the register does not hold.
  if (stored && station_ && !pline_->text().trimmed().isEmpty()) {
    card::StoreCardLedger ledger(visit.table_ptr(), member);
    card::CardOwner owner{row::bytes(member, "id1"), row::bytes(member, "id2"), int(row::number(member, "remake"))};
    station_->checkout_cardwrite(ledger, screen_.desk().own_shop().toStdString(), owner, rules_.figures(),
                                 int(val(pline_->text())));
  }
  screen_.load_customer({}, {});
  --busy_;
  close();
}

void ctmoney::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    was_active_ = true;
    return;
  }
  // Losing the focus closes checkout without settling; a message box of
  // its own card routines does not count. Looked at once the activation
  // has settled, since a box that closes hands the focus straight back.
  QTimer::singleShot(0, this, &ctmoney::close_if_left);
}

// Checkout closes unsettled when the desk turns to another window of the
// program: not for one of its own dialogs (the card questions), and not when
// the focus went to another program or nowhere.
void ctmoney::close_if_left() {
  if (busy_ > 0 || !was_active_ || !isVisible()) return;
  const QWidget* active = QApplication::activeWindow();
  if (!active || owned_by(active, this) || owned_by(QApplication::activeModalWidget(), this)) return;
  close();
}

void ctmoney::closeEvent(QCloseEvent* e) {
  if (poller_) poller_->stop();
  QWidget::closeEvent(e);
  // Back at the desk: the number box takes the focus (and with it the main
  // screen's card polling starts again).
  screen_.activateWindow();
  screen_.number_box()->setFocus();
}

}  // namespace velmo
