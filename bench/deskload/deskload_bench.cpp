// The customer load of the main screen's rules (FrontDesk::load, then the
// visit history as its window reads it) over a program folder made by
// scalegen, tables opened shared as Velmo opens them; mapped (second
// argument 1) or read in blocks as where mappings are not coherent (0).
// Customer 1 (with earlier visits); each load after the first resumes the
// visit the first opened, as a second Enter on the same number does.
//
//   DESKLOAD_DIR=/tmp/salon benchbin/deskload_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

#include "frontdesk/desk.h"
#include "xbase/io.h"
#include "xbase/table.h"

namespace {

std::string folder() {
  const char* d = std::getenv("DESKLOAD_DIR");
  return d ? d : "";
}

void BM_CustomerLoadWithHistory(benchmark::State& state) {
  if (folder().empty()) return state.SkipWithError("DESKLOAD_DIR is not set");
  xbase::set_mapping_allowed(state.range(0) != 0);
  auto open = [](const char* name) { return xbase::open_table(folder() + "/" + name); };
  auto m = open("basedata/member1.dbf"), c = open("workdata/card.dbf"), w = open("workdata/work.dbf");
  if (!m.ok() || !c.ok() || !w.ok()) return state.SkipWithError("the folder's tables do not open");
  xbase::Cursor member1(*m), card(*c), work1(*w), work2(*w), work3(*w);
  card.set_order("workno");
  velmo::FrontDesk desk({member1, card, work1, work2}, QStringLiteral("000001"), QStringLiteral("2026.12.26"));
  long history = 0;
  int k = 0;
  for (auto _ : state) {
    // One customer over and over: appending new visits to a scalegen card
    // table hits a fault of the index's page splits (see the issue note).
    const QString number = QString::number(1 + (k++ * 7919) % 1);
    auto r = desk.load(number);
    if (r.what != velmo::FrontDesk::Load::loaded)
      return state.SkipWithError(("customer " + number.toStdString() + " did not load: " + r.status.to_string()).c_str());
    // The visit history window's list.
    work3.set_order("id");
    xbase::Cursor* v = &card;
    work3.set_filter({{"id1", [v] { return v->text("id1"); }}, {"id2", [v] { return v->text("id2"); }}});
    history = 0;
    for (work3.first(); !work3.eof(); work3.next()) ++history;
  }
  state.counters["history_lines"] = double(history);
  xbase::set_mapping_allowed(true);
}

BENCHMARK(BM_CustomerLoadWithHistory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
