// The checkout window `ctmoney` ("결재").
//
// Opened by the main screen's done button for the loaded customer, it works
// on the rows current when it opens: the customer of `member1` and the
// customer's open visit of `card`. The figures follow the rules of Checkout
// (checkout.h); this window shows them and takes the keys:
//
//   이월적립금 carried-over   editable, digits calculator-style
//   금사용액   used           editable, digits calculator-style
//   금적립금   earned, 보너스잔액 balance, 결재금액 to pay   shown
//   받은돈     received       editable; every key recomputes the change
//   거스름돈   change         shown; a click moves to the received box
//   PLine      line count     set by the card read at checkout, or typed
//
// While the terminal is enabled the checkout's card polling runs; a card it
// notices is read and, when it is the customer's, fills "PLine". The done
// button settles the visit (state 1, balance rounded), updates the
// customer's balance and last visit, writes the card when "PLine" is not
// empty (then checks the terminal again), clears the main screen and
// closes. Turning to another window of the program closes it without
// settling anything, as does Esc; its own questions (the card questions
// are asked over checkout while it is open) and a switch to another program
// do not. Closing always gives the main screen's number box the focus.
//
// The window opens at the workstation's "ctmo" position row when there is
// one, centred otherwise; it never writes that row.
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "xbase/table.h"
#include "frontdesk/checkout.h"

namespace velmo {

class hall1;
namespace card {
class CardPoller;
class CardStation;
}  // namespace card
namespace settings {
class ConfigRows;
}

class ctmoney : public QWidget {
  Q_OBJECT

 public:
  enum class BoxId { shop, number, carried_over, used, earned, balance, to_pay, received, change, pline };

  // `station`: the main screen's terminal, or nullptr for none.
  ctmoney(hall1& screen, card::CardStation* station, QWidget* parent = nullptr);
  ctmoney(hall1& screen, card::CardStation* station, settings::ConfigRows& rows, QWidget* parent = nullptr);
  ~ctmoney() override;

  QLineEdit* box(BoxId id) const;
  QPushButton* done_button() const { return done_; }
  const Checkout& figures() const { return rules_; }
  card::CardPoller* poller() const { return poller_.get(); }

  // The done button.
  void done();
  // A card noticed by the checkout's polling.
  void cardread();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void build();
  void fill_as_opened();
  void show_figures();
  void leave(QLineEdit* b);
  bool amount_key(QLineEdit* b, QKeyEvent* k);
  void close_if_left();
  void back_from_own_dialog();
  void report(const xbase::Status& st, const char* method);

  hall1& screen_;
  card::CardStation* station_ = nullptr;
  std::unique_ptr<card::CardPoller> poller_;
  Checkout rules_;
  uint32_t visit_recno_ = 0;
  uint32_t member_recno_ = 0;
  int busy_ = 0;           // inside the card routines or the done button
  bool was_active_ = false;
  bool settled_ = false;

  QLineEdit* shop_ = nullptr;
  QLineEdit* number_ = nullptr;
  QLineEdit* carried_ = nullptr;
  QLineEdit* used_ = nullptr;
  QLineEdit* earned_ = nullptr;
  QLineEdit* balance_ = nullptr;
  QLineEdit* to_pay_ = nullptr;
  QLineEdit* received_ = nullptr;
  QLineEdit* change_ = nullptr;
  QLineEdit* pline_ = nullptr;
  QPushButton* done_ = nullptr;
};

// Text of an amount box: thousands separators, blank when it rounds to 0.
QString checkout_amount_text(double amount);

}  // namespace velmo
