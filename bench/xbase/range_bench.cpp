// Filters served from tag ranges against walks over the whole table, on a
// table like `work` of 1,000,000 rows opened shared as the desk opens it,
// with the rows mapped and read in blocks (as on a file system whose
// mappings are not coherent: set_mapping_allowed(false)).
//
//   benchbin/range_bench [--benchmark_filter=...]
//
// Cases (second argument 1: mapped, 0: read in blocks):
//   VisitLines  a visit's lines in stored order (the main screen's lists):
//               equalities on ymd+workno (range of tag ymd) or the same as a
//               plain predicate (the whole table)
//   History     one customer's lines newest first (the visit history):
//               order cust (id1+id2+ymd desc) with equalities, or order ymd
//               with a plain predicate
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "work_rows.h"
#include "xbase/io.h"

namespace {

namespace fs = std::filesystem;
constexpr long kRows = 1000000;

struct Dir {
  fs::path path = fs::temp_directory_path() / ("range_bench-" + std::to_string(getpid()));
  Dir() { fs::create_directories(path); }
  ~Dir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const std::string& table() {
  static Dir dir;
  static std::string path;
  if (!path.empty()) return path;
  path = (dir.path / "work").string();
  std::vector<xbase::TagSpec> tags = storebench::work_tags();
  tags.push_back({"cust", "id1+id2+ymd", "", true, false});
  if (!xbase::create_table(path, storebench::work_fields()).ok()) std::abort();
  {
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) std::abort();
    xbase::Cursor c(*t);
    storebench::Rows rows(kRows);
    for (long i = 0; i < kRows; ++i)
      if (!c.append(rows.next()).ok()) std::abort();
    for (const xbase::TagSpec& tag : tags)
      if (!(*t)->add_tag(tag).ok()) std::abort();
  }
  return path;
}

long walk(xbase::Cursor& c) {
  long n = 0;
  for (c.first(); !c.eof(); c.next()) ++n;
  return n;
}

// A visit and a customer out of the middle of the table.
struct Probe {
  std::string ymd, workno, id1, id2;
};
Probe probe(const std::shared_ptr<xbase::Table>& t) {
  xbase::Cursor c(t);
  c.go(kRows / 2);
  return {c.text("ymd"), c.text("workno"), c.text("id1"), c.text("id2")};
}

void BM_VisitLines(benchmark::State& state) {
  xbase::set_mapping_allowed(state.range(1) != 0);
  auto t = xbase::open_table(table());
  if (!t.ok()) return state.SkipWithError(t.status().to_string().c_str());
  const Probe p = probe(*t);
  xbase::Cursor c(*t);
  if (state.range(0))
    c.set_filter({xbase::FieldEquals::fixed("ymd", p.ymd), xbase::FieldEquals::fixed("workno", p.workno)},
                 [](const xbase::RecordRef& r) { return r.number("done") == 1; });
  else
    c.set_filter([p](const xbase::RecordRef& r) {
      return r.raw("ymd") == p.ymd && r.raw("workno") == p.workno && r.number("done") == 1;
    });
  long n = 0;
  for (auto _ : state) n = walk(c);
  state.counters["rows"] = double(n);
  (*t)->close();
  xbase::set_mapping_allowed(true);
}

void BM_History(benchmark::State& state) {
  xbase::set_mapping_allowed(state.range(1) != 0);
  auto t = xbase::open_table(table());
  if (!t.ok()) return state.SkipWithError(t.status().to_string().c_str());
  const Probe p = probe(*t);
  xbase::Cursor c(*t);
  if (state.range(0)) {
    c.set_order("cust");
    c.set_filter({xbase::FieldEquals::fixed("id1", p.id1), xbase::FieldEquals::fixed("id2", p.id2)});
  } else {
    c.set_order("ymd");
    c.set_filter([p](const xbase::RecordRef& r) { return r.raw("id1") == p.id1 && r.raw("id2") == p.id2; });
  }
  long n = 0;
  for (auto _ : state) n = walk(c);
  state.counters["rows"] = double(n);
  (*t)->close();
  xbase::set_mapping_allowed(true);
}

// {served from the range (1) or the whole table (0), mapped (1) or blocks (0)}
BENCHMARK(BM_VisitLines)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_History)->ArgsProduct({{1, 0}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
