// The card terminal side of the main screen `hall1`.
//
// The main screen holds one Hall1Card for its life. It owns the terminal
// (CardStation: serial port, code table over the shipped `hancode` table,
// the messages) and does for the screen:
//
//   opening        reads "BounusM/C" of the workstation, opens the port and
//                  runs the start-up check (three tries, then the terminal
//                  stays off until the main screen is opened again)
//   number box     focus in: card polling on (JST7500 200 ms, KB101S
//                  500 ms); focus out and Enter: off
//   card noticed   the main screen's card read; its customer key is loaded
//                  with the card's shop ID as the pending shop ID, so a
//                  customer of another shop is created when missing
//   done button    opens checkout (`ctmoney`), which reads and writes the
//                  card through the same station
//   menu           "초기화": start-up check; "다시읽기": card read, when the
//                  terminal is enabled
//   closing        the port is closed
//
// The `hancode` table is the application's shared cursor the screen was
// given (Hall1Tables::hancode); the station moves it. Without it Korean text
// goes to the terminal as code-page bytes, and the log says so.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bonuscard/cardstation.h"
#include "xbase/table.h"
#include "frontdesk/ctmoney.h"

namespace velmo {

class hall1;

// The waits of the terminal exchanges for main screens opened from now on.
// The default is the terminals' own; a test on a busy machine may lengthen
// the wait between polls (it only stretches the time a silent terminal
// takes).
void set_card_link_timing(const card::LinkTiming& timing);

class Hall1Card : public QObject {
  Q_OBJECT

 public:
  Hall1Card(hall1& screen, xbase::Cursor* hancode);
  ~Hall1Card() override;

  // Main screen opening: the workstation's terminal setting, port and
  // start-up check.
  void open();
  void close();

  card::CardStation& station() { return *station_; }
  bool enabled() const { return station_->terminal().enabled(); }

  void start_polling();
  void stop_polling();
  bool polling() const { return station_->hall_poller().active(); }

  // The main screen's card read (polling, "다시읽기").
  void cardread();
  void startup_check() { station_->terminal().startup_check(); }

  // Opens checkout for the loaded customer, or shows the one that is open.
  ctmoney* open_checkout();
  ctmoney* checkout() const { return checkout_.data(); }

 private:
  hall1& screen_;
  std::unique_ptr<card::CardStation> station_;
  QPointer<ctmoney> checkout_;
};

}  // namespace velmo
