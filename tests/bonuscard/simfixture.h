// A card terminal simulator on a pseudo-terminal, and the front desk's
// terminal operations on the port that points at it, for either model.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bonuscard/block.h"
#include "bonuscard/bonuscard.h"
#include "bonuscard/johab.h"
#include "ptysim.h"

namespace velmo::card::testing {

using cardsim::CardImage;
using cardsim::Model;
using cardsim::PtyCardSim;

// Answers the card routines' messages from a script and remembers them.
class ScriptedPrompter final : public Prompter {
 public:
  std::vector<CardMessage> asked;
  // Set per test; without it every message gets its default button.
  std::function<Reply(const CardMessage&)> answer;

  Reply ask(const CardMessage& m) override {
    asked.push_back(m);
    if (answer) return answer(m);
    switch (m.buttons) {
      case Buttons::ok: return Reply::ok;
      case Buttons::yes_no: return m.second_is_default ? Reply::no : Reply::yes;
      case Buttons::ok_cancel: return m.second_is_default ? Reply::cancel : Reply::ok;
    }
    return Reply::ok;
  }
  std::vector<CardAsk> kinds() const {
    std::vector<CardAsk> k;
    for (const auto& m : asked) k.push_back(m.what);
    return k;
  }
};

inline void ensure_core_application() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bonuscard_test";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);
}

inline std::string model_setting(Model m) { return m == Model::jst7500 ? "1,3,9600,n,8,1" : "2,3,9600,n,8,1"; }

// A card holding a block, as the front desk would have written it.
inline CardImage card_with_block(const std::string& shop, const std::string& customer, long long balance,
                                 int card_number, int lines) {
  CardImage c;
  c.block = complete_block(*encode_block_head(shop, customer, balance), card_number, lines);
  return c;
}

class SimTest : public ::testing::TestWithParam<Model> {
 protected:
  // The polls wait 10 ms instead of 1 ms: a terminal that answers keeps the
  // exchanges as fast as ever, and a busy test machine does not turn a
  // prompt answer into a missed one.
  static constexpr LinkTiming kTiming{10, 2, 5};

  void SetUp() override {
    ensure_core_application();
    sim = std::make_unique<PtyCardSim>(GetParam());
    std::string error;
    ASSERT_TRUE(sim->start(&error)) << error;
    ::setenv("VELMO_COMPORT_3", sim->path().c_str(), 1);
    terminal = std::make_unique<CardTerminal>(port, codes, prompter, kTiming);
  }
  void TearDown() override {
    if (terminal) terminal->close();
    sim->stop();
    ::unsetenv("VELMO_COMPORT_3");
  }

  bool jst() const { return GetParam() == Model::jst7500; }

  // Puts a card in and, for the KB101S, lets its insertion notice arrive, so
  // that the next exchange starts on a quiet line (it drops the notice).
  bool put_in(CardImage card = {}) {
    if (!sim->insert(std::move(card))) return false;
    if (!jst() && port.is_open())
      for (int i = 0; i < 100 && port.inbuffercount() == 0; ++i) port.wait_for_bytes(10);
    return true;
  }
  void open_terminal() { terminal->open(model_setting(GetParam())); }

  std::string received() {
    return sim->with_core([](cardsim::SimCore& c) { return c.received(); });
  }
  std::vector<std::string> commands() {
    return sim->with_core([](cardsim::SimCore& c) { return c.commands(); });
  }
  std::optional<CardImage> slot() {
    return sim->with_core([](cardsim::SimCore& c) { return c.slot(); });
  }
  std::vector<CardImage> ejected() {
    return sim->with_core([](cardsim::SimCore& c) { return c.ejected(); });
  }
  void set_faults(const std::function<void(cardsim::Faults&)>& f) {
    sim->with_core([&](cardsim::SimCore& c) { f(c.faults()); });
  }

  std::unique_ptr<PtyCardSim> sim;
  QtCommPort port;
  JohabCodeTable codes;
  ScriptedPrompter prompter;
  std::unique_ptr<CardTerminal> terminal;
};

inline std::string model_name(const ::testing::TestParamInfo<Model>& info) {
  return cardsim::model_name(info.param);
}

}  // namespace velmo::card::testing
