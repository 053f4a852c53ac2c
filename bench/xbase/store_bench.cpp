// Google Benchmark targets of the table store on a table like `work` (tags
// `ymd` descending and `id` = id1+id2), single thread, 100,000 and
// 1,000,000 rows. Each case runs once on a fresh copy of a table built once
// per size; the work (rows, seek keys, deleted rows) is storebench's.
//
//   benchbin/store_bench [--benchmark_filter=...]
//   STORE_BENCH_DIR=/some/disk benchbin/store_bench   (default: the temp folder;
//   each run works in a folder of its own there and removes it)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

#include "work_rows.h"

namespace {

namespace fs = std::filesystem;

// A folder of this run's own (several runs may go at once), removed at the
// end; under STORE_BENCH_DIR when that is set.
struct BenchDir {
  fs::path path;
  BenchDir() {
    const char* d = std::getenv("STORE_BENCH_DIR");
    fs::path root = d ? fs::path(d) : fs::temp_directory_path();
    path = root / ("store_bench-" + std::to_string(getpid()));
    fs::create_directories(path);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

fs::path bench_dir() {
  static BenchDir dir;
  return dir.path;
}

// A table of n rows with both tags, built once per size.
const std::string& base_table(long n) {
  static std::map<long, std::string> built;
  auto it = built.find(n);
  if (it != built.end()) return it->second;
  std::string path = (bench_dir() / ("base" + std::to_string(n))).string();
  xbase::Status s = xbase::create_table(path, storebench::work_fields());
  {
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!s.ok() || !t.ok()) std::abort();
    xbase::Cursor c(*t);
    storebench::Rows rows(n);
    for (long i = 0; i < n; ++i)
      if (!c.append(rows.next()).ok()) std::abort();
    for (const xbase::TagSpec& tag : storebench::work_tags())
      if (!(*t)->add_tag(tag).ok()) std::abort();
  }
  return built[n] = path;
}

// A fresh copy of the base table to work on.
std::string fresh_copy(long n) {
  const std::string& base = base_table(n);
  std::string path = (bench_dir() / "work").string();
  for (const char* ext : {".dbf", ".cdx"}) fs::copy_file(base + ext, path + ext, fs::copy_options::overwrite_existing);
  return path;
}

xbase::Share share_of(const benchmark::State& state) {
  return state.range(1) ? xbase::Share::shared : xbase::Share::exclusive;
}

void fail(benchmark::State& state, const xbase::Status& s) { state.SkipWithError(s.to_string().c_str()); }

void BM_Append(benchmark::State& state) {
  long n = long(state.range(0));
  std::string path = (bench_dir() / "append").string();
  for (auto _ : state) {
    state.PauseTiming();
    xbase::Status s = xbase::create_table(path, storebench::work_fields(), storebench::work_tags());
    if (!s.ok()) return fail(state, s);
    auto t = xbase::open_table(path, {share_of(state), false});
    if (!t.ok()) return fail(state, t.status());
    xbase::Cursor c(*t);
    storebench::Rows rows(n);
    std::vector<std::vector<xbase::FieldValue>> all;
    all.reserve(size_t(n));
    for (long i = 0; i < n; ++i) all.push_back(rows.next());
    state.ResumeTiming();
    for (const auto& r : all) {
      s = c.append(r);
      if (!s.ok()) return fail(state, s);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_RebuildTags(benchmark::State& state) {
  long n = long(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = fresh_copy(n);
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) return fail(state, t.status());
    state.ResumeTiming();
    xbase::Status s = (*t)->reindex();
    if (!s.ok()) return fail(state, s);
  }
}

void BM_Seek(benchmark::State& state) {
  long n = long(state.range(0));
  std::vector<std::string> keys = storebench::seek_keys(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = fresh_copy(n);
    auto t = xbase::open_table(path, {share_of(state), false});
    if (!t.ok()) return fail(state, t.status());
    xbase::Cursor c(*t);
    xbase::Status s = c.set_order("id");
    if (!s.ok()) return fail(state, s);
    long found = 0;
    state.ResumeTiming();
    for (const std::string& k : keys) {
      s = c.seek(k);
      if (!s.ok()) return fail(state, s);
      found += c.found();
    }
    state.counters["found"] = double(found);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_DeleteTenthAndPack(benchmark::State& state) {
  long n = long(state.range(0));
  std::vector<uint32_t> doomed = storebench::rows_to_delete(n);
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = fresh_copy(n);
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) return fail(state, t.status());
    xbase::Cursor c(*t);
    state.ResumeTiming();
    for (uint32_t r : doomed) {
      xbase::Status s = c.go(r);
      if (s.ok()) s = c.mark_deleted();
      if (!s.ok()) return fail(state, s);
    }
    xbase::Status s = (*t)->pack();
    if (!s.ok()) return fail(state, s);
  }
}

// Cold: a table just opened (its files in the system's cache, nothing in
// the store's); warm: walked once before.
void BM_WalkTag(benchmark::State& state) {
  long n = long(state.range(0));
  bool warm = state.range(1) != 0;
  std::string path = fresh_copy(n);
  for (auto _ : state) {
    state.PauseTiming();
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) return fail(state, t.status());
    xbase::Cursor c(*t);
    xbase::Status s = c.set_order("ymd");
    long rows = 0;
    if (warm)
      for (s = c.first(); s.ok() && !c.eof(); s = c.next()) ++rows;
    rows = 0;
    state.ResumeTiming();
    for (s = c.first(); s.ok() && !c.eof(); s = c.next()) ++rows;
    if (!s.ok()) return fail(state, s);
    if (rows != n) return fail(state, xbase::Status(xbase::Code::corrupt, "walked " + std::to_string(rows) + " rows"));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define SIZES Args({100000, 0})->Args({1000000, 0})
#define SIZES_SHARED Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})

BENCHMARK(BM_Append)->SIZES_SHARED->ArgNames({"rows", "shared"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RebuildTags)->SIZES->ArgNames({"rows", ""})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Seek)->SIZES_SHARED->ArgNames({"rows", "shared"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteTenthAndPack)->SIZES->ArgNames({"rows", ""})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkTag)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})->ArgNames({"rows", "warm"})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
