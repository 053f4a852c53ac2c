#include "frontdesk/hall1_card.h"

#include <QtGlobal>

#include "common/cp949.h"
#include "frontdesk/ctmoney.h"
#include "frontdesk/hall1.h"
#include "settings/settings.h"
#include "shell/screens.h"

namespace velmo {
namespace {

card::LinkTiming& link_timing() {
  static card::LinkTiming timing;
  return timing;
}

}  // namespace

void set_card_link_timing(const card::LinkTiming& timing) { link_timing() = timing; }

Hall1Card::Hall1Card(hall1& screen, xbase::Cursor* hancode) : screen_(screen) {
  station_ = std::make_unique<card::CardStation>(hancode, &screen, link_timing());
  connect(&station_->hall_poller(), &card::CardPoller::card_noticed, this, &Hall1Card::cardread);
}

Hall1Card::~Hall1Card() {
  // Checkout works through this station: it goes first.
  if (checkout_) delete checkout_.data();
  close();
}

void Hall1Card::open() {
  station_->open(cp949::to_std(settings::card_terminal_text(screen_.cuser())));
}

void Hall1Card::close() { station_->close(); }

void Hall1Card::start_polling() {
  if (enabled()) station_->hall_poller().start();
}

void Hall1Card::stop_polling() { station_->hall_poller().stop(); }

void Hall1Card::cardread() {
  // While checkout is open the card is checkout's to read.
  if (!enabled() || checkout_) return;
  // One read at a time: a tick that comes due while the read's questions
  // are open must not start a second one.
  station_->hall_poller().stop();
  const std::optional<card::CardKey> key = station_->hall_cardread(screen_.desk().own_shop().toStdString());
  if (!key) {
    // Ejected. A card the user rejected has switched the polling on again;
    // after an unreadable one it goes on while the number box has the focus.
    if (screen_.number_box()->hasFocus()) start_polling();
    return;
  }
  screen_.load_customer(QString::fromStdString(key->id1), QString::fromStdString(key->id2));
}

ctmoney* Hall1Card::open_checkout() {
  stop_polling();
  if (!checkout_) {
    auto* w = new ctmoney(screen_, station_.get(), &screen_);
    checkout_ = w;
    screens().ctm = w;
    emit screen_.window_opened(QStringLiteral("ctm"), w);
  }
  checkout_->show();
  checkout_->raise();
  checkout_->activateWindow();
  return checkout_.data();
}

// --- the main screen's card terminal methods

std::string hall1::cardm(std::string_view command, std::string_view data) {
  return card_->station().terminal().cardm(command, data);
}

std::string hall1::hancode(std::string_view cp949_text) {
  return card_->station().terminal().hancode(cp949_text);
}

void hall1::cardread() { card_->cardread(); }

void hall1::card_init() { card_->startup_check(); }

void hall1::start_card_polling() {
  if (card_) card_->start_polling();
}

void hall1::stop_card_polling() {
  if (card_) card_->stop_polling();
}

}  // namespace velmo
