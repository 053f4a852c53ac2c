// How long the front desk waits on the card terminal: one exchange, and the
// whole card write after checkout, against the simulator on a
// pseudo-terminal with the terminals' own poll timings.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

#include "bonuscard/block.h"
#include "bonuscard/bonuscard.h"
#include "bonuscard/cardwrite.h"
#include "bonuscard/johab.h"
#include "ptysim.h"

namespace {

using namespace velmo::card;
using velmo::cardsim::CardImage;
using velmo::cardsim::Model;
using velmo::cardsim::PtyCardSim;

// Answers at once, so no prompt holds up a timed exchange. A yes/no question gets yes and every
// other button set gets ok.
class YesPrompter final : public Prompter {
 public:
  Reply ask(const CardMessage& m) override { return m.buttons == Buttons::yes_no ? Reply::yes : Reply::ok; }
};

// A row's handle is its index in rows, so rows must not be reordered or erased once handles are
// given out.
class MemoryLedger final : public CardLedger {
 public:
  std::vector<VisitRow> rows;
  // Both string arguments are ignored: every row with check 1 comes back, in insertion order. The
  // rows are copies, but their handle still leads set_check to the stored one.
  std::vector<VisitRow> settled_unprinted(std::string_view, std::string_view) override {
    std::vector<VisitRow> out;
    for (const auto& r : rows)
      if (r.check == 1) out.push_back(r);
    return out;
  }
  void set_check(const VisitRow& row, int check) override { rows.at(row.handle).check = check; }
  void store_remake(int) override {}
};

// The terminal is built from port, codes and prompter, so it must stay declared after them; it is
// then also destroyed before them.
struct Bench {
  explicit Bench(Model model) : sim(model), terminal(port, codes, prompter) {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "bonuscard_bench";
      static char* argv[] = {name, nullptr};
      // Created once per process and never deleted, as a Bench is built for each benchmark run. Qt
      // keeps using argc and argv, hence the statics.
      new QCoreApplication(argc, argv);
    }
    std::string error;
    // The simulator has to be started before its path is put in the environment, and both come
    // before the terminal opens.
    ok = sim.start(&error);
    ::setenv("VELMO_COMPORT_8", sim.path().c_str(), 1);
    terminal.open(model == Model::jst7500 ? "1,8,9600,n,8,1" : "2,8,9600,n,8,1");
    ok = ok && terminal.enabled();
  }
  ~Bench() {
    // The terminal lets go of the port while the simulator's end still exists.
    terminal.close();
    sim.stop();
  }
  PtyCardSim sim;
  QtCommPort port;
  JohabCodeTable codes;
  YesPrompter prompter;
  CardTerminal terminal;
  bool ok = false;
};

// Arg(0) selects the jst7500; any other value gives the kb101s.
Model model_of(const benchmark::State& state) { return state.range(0) == 0 ? Model::jst7500 : Model::kb101s; }

void BM_CardmExchange(benchmark::State& state) {
  Bench b(model_of(state));
  if (!b.ok) {
    state.SkipWithError("no simulator");
    return;
  }
  b.sim.insert_blank();
  b.terminal.cardm("C10");  // lets the KB101S's insertion notice go by
  for (auto _ : state) {
    const std::string answer = b.terminal.cardm("C10");
    if (!is_success(answer)) state.SkipWithError("terminal did not answer");
    benchmark::DoNotOptimize(answer);
  }
  state.SetLabel(model_of(state) == Model::jst7500 ? "jst7500 C10" : "kb101s C10");
}
// Real time, because waiting on the terminal uses hardly any CPU time.
BENCHMARK(BM_CardmExchange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A checkout write of five ledger lines on a card that has three: two
// earlier unprinted visits, a correction, bonus used and bonus earned; one
// block write, five prints and the eject.
void BM_CardWriteFiveLines(benchmark::State& state) {
  Bench b(model_of(state));
  if (!b.ok) {
    state.SkipWithError("no simulator");
    return;
  }
  CardImage card;
  // The 2 matches the owner's third field below, and the 3 matches the line count passed to
  // cardwrite.
  card.block = complete_block(*encode_block_head("000123", "000045", 3000), 2, 3);
  MemoryLedger ledger;
  auto visit = [&](const char* ymd, double price, double bounus, double use, double stock2) {
    VisitRow v;
    v.ymd = ymd;
    v.workno = "   1";
    v.id1 = "000123";
    v.id2 = "000045";
    v.price = price;
    v.bounus = bounus;
    v.use = use;
    v.stock2 = stock2;
    v.check = 1;
    // Taken before push_back, so the three visits get handles 0, 1 and 2.
    v.handle = ledger.rows.size();
    ledger.rows.push_back(v);
  };
  visit("2024.02.01", 10000, 500, 0, 2500);
  visit("2024.02.10", 10000, 500, 0, 3000);
  visit("2024.03.01", 10000, 500, 1000, 2400);
  int prints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A write may change the checks through set_check; without this reset, later rounds could find
    // fewer unprinted visits.
    for (auto& r : ledger.rows) r.check = 1;
    b.sim.with_core([&](velmo::cardsim::SimCore& c) {
      c.remove();
      c.insert(card, nullptr);
    });
    state.ResumeTiming();
    CardOwner owner{"000123", "000045", 2};
    CardWriter writer(b.terminal, ledger);
    if (writer.cardwrite("000123", owner, {3500, 3000, 1000, 400, 2900}, 3) != CardWriter::Outcome::written)
      state.SkipWithError("write failed");
    state.PauseTiming();
    // Counts the prints on the card ejected last, so the counter shows the final round and not a
    // sum.
    prints = b.sim.with_core([](velmo::cardsim::SimCore& c) { return int(c.ejected().back().prints.size()); });
    state.ResumeTiming();
  }
  state.counters["lines"] = prints;
  state.SetLabel(model_of(state) == Model::jst7500 ? "jst7500" : "kb101s");
}
BENCHMARK(BM_CardWriteFiveLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The planning alone, for comparison: no terminal.
void BM_PlanFiveLines(benchmark::State& state) {
  PlanInput in;
  in.own_shop = "000123";
  in.owner = {"000123", "000045", 2};
  in.ymd = "2024.03.01";
  VisitRow v;
  v.ymd = "2024.02.01";
  v.id1 = "000123";
  v.bounus = 500;
  v.stock2 = 2500;
  // The same visit twice stands in for the two earlier unprinted ones.
  in.earlier = {v, v};
  in.figures = {3500, 3000, 1000, 400, 2900};
  in.lines_on_card = 3;
  // The input is built once outside the loop, so only plan_cardwrite is timed.
  for (auto _ : state) benchmark::DoNotOptimize(plan_cardwrite(in));
}
BENCHMARK(BM_PlanFiveLines);

}  // namespace

BENCHMARK_MAIN();
