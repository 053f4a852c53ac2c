/*
 * Joins the port, code table, prompter, terminal and main-screen poller into one object for the
 * windows to call. Opening stops polling before the terminal is set up again, both card reads pass
 * on the matching poller's start for a rejected card, and a checkout write ends with a start-up
 * check.
 */
#include "bonuscard/cardstation.h"

#include <QtGlobal>

#include "bonuscard/hancode_table.h"

namespace velmo::card {
namespace {

std::unique_ptr<CodeTable> code_table(xbase::Cursor* hancode) {
  if (hancode) return std::make_unique<HancodeTable>(*hancode);
  return std::make_unique<NoCodeTable>();
}

}  // namespace

// The terminal keeps references to the port, table and prompter, and the poller one to the
// terminal, so the class must declare them in this order.
CardStation::CardStation(xbase::Cursor* hancode, QWidget* message_parent, LinkTiming timing)
    : codes_(code_table(hancode)),
      without_codes_(hancode == nullptr),
      prompter_(message_parent),
      terminal_(port_, *codes_, prompter_, timing),
      hall_poller_(terminal_, CardPoller::Window::main_screen) {}

CardStation::~CardStation() { close(); }

void CardStation::open(std::string_view bounusmc) {
  hall_poller_.stop();
  terminal_.open(bounusmc);
  // Only a workstation with a terminal sends it text; said once.
  if (without_codes_ && terminal_.type() != TerminalType::none) {
    // The type stays set after a failed start-up check, so a configured but silent terminal gets
    // this warning too.
    qWarning("card terminal: no hancode table; Korean text goes to the terminal as code-page bytes");
    without_codes_ = false;
  }
}

void CardStation::close() {
  hall_poller_.stop();
  terminal_.close();
}

std::unique_ptr<CardPoller> CardStation::make_checkout_poller(QObject* parent) {
  // The poller refers to the station's terminal, so it must not outlive the station; the caller
  // starts it.
  return std::make_unique<CardPoller>(terminal_, CardPoller::Window::checkout, parent);
}

std::optional<CardKey> CardStation::hall_cardread(std::string_view own_shop) {
  return card::hall_cardread(terminal_, own_shop, [this] { hall_poller_.start(); });
}

CheckoutRead CardStation::checkout_cardread(CardPoller& poller, const CheckoutCard& customer) {
  return card::checkout_cardread(terminal_, customer, [&poller] { poller.start(); });
}

CardWriter::Outcome CardStation::checkout_cardwrite(CardLedger& ledger, std::string_view own_shop,
                                                    CardOwner& owner, const CheckoutFigures& figures,
                                                    int lines_on_card) {
  CardWriter writer(terminal_, ledger);
  const CardWriter::Outcome outcome = writer.cardwrite(own_shop, owner, figures, lines_on_card);
  terminal_.startup_check();
  return outcome;
}

}  // namespace velmo::card
