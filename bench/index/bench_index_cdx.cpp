// Speed of the compound index on a work-like table of 1,000,000 rows: the
// descending date tag (10 bytes "yyyy.mm.dd") and the customer tag (12
// bytes id1+id2). Goals: append with both tags kept <= 10 s, rebuild of
// both tags <= 250 ms, 1,000,000 random seeks <= 1.8 s, a full walk of a
// tag <= 150 ms. The file lives in the system's temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "xbase/cdx.h"

namespace {

using namespace xbase;

constexpr uint32_t kRows = 1000000;

struct Keys {
  std::string ymd;  // kRows * 10, record order
  std::string id;   // kRows * 12
};

// Orders of a salon over the years: dates mostly in order, one row in ten
// entered late with an earlier date; customers from a register of 40,000.
const Keys& keys() {
  static Keys k = [] {
    Keys out;
    out.ymd.reserve(size_t(kRows) * 10);
    out.id.reserve(size_t(kRows) * 12);
    std::mt19937 rng(2026);
    int day = 0;
    char buf[32];
    for (uint32_t r = 0; r < kRows; ++r) {
      if (r % 300 == 0) ++day;
      int d = (rng() % 10 == 0) ? std::max(0, day - int(rng() % 60)) : day;
      int y = 2000 + d / 336, m = 1 + (d / 28) % 12, dd = 1 + d % 28;
      std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, dd);
      out.ymd.append(buf, 10);
      std::snprintf(buf, sizeof buf, "000001%06u", unsigned(1 + rng() % 40000));
      out.id.append(buf, 12);
    }
    return out;
  }();
  return k;
}

TagInfo tag(const char* name, const char* key, int len, bool desc) {
  TagInfo t;
  t.name = name;
  t.key = key;
  t.key_length = len;
  t.descending = desc;
  return t;
}

struct IndexFile {
  std::string path;
  std::unique_ptr<File> file;
  std::unique_ptr<CdxFile> cdx;

  explicit IndexFile(const std::string& name) {
    path = (std::filesystem::temp_directory_path() / ("velmo_bench_" + name + ".cdx")).string();
    FileOpen how;
    how.create = true;
    how.truncate = true;
    auto f = FileSystem::os().open(path, how);
    if (!f.ok()) return;
    file = std::move(*f);
    auto c = CdxFile::create(file.get());
    if (c.ok()) cdx = std::move(*c);
  }
  ~IndexFile() {
    cdx.reset();
    file.reset();
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

std::vector<uint32_t> record_numbers() {
  std::vector<uint32_t> r(kRows);
  for (uint32_t i = 0; i < kRows; ++i) r[i] = i + 1;
  return r;
}

void build_both(CdxFile& cdx) {
  const Keys& k = keys();
  cdx.build_tag_packed(tag("YMD", "ymd", 10, true), k.ymd, record_numbers());
  cdx.build_tag_packed(tag("ID", "id1+id2", 12, false), k.id, record_numbers());
}

// Every change written as it happens (state.range(0) == 0), or kept in
// memory until the end (write-back, for bulk work on an exclusive table).
void BM_index_append_both_tags(benchmark::State& state) {
  const Keys& k = keys();
  for (auto _ : state) {
    state.PauseTiming();
    IndexFile f("append");
    f.cdx->build_tag(tag("YMD", "ymd", 10, true), {});
    f.cdx->build_tag(tag("ID", "id1+id2", 12, false), {});
    f.cdx->set_write_back(state.range(0) != 0);
    state.ResumeTiming();
    for (uint32_t r = 0; r < kRows; ++r) {
      f.cdx->insert(0, std::string_view(k.ymd).substr(size_t(r) * 10, 10), r + 1);
      f.cdx->insert(1, std::string_view(k.id).substr(size_t(r) * 12, 12), r + 1);
    }
    f.cdx->flush();
    state.PauseTiming();
    state.counters["file_mb"] = double(*f.file->size()) / 1e6;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_index_append_both_tags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_index_rebuild_both_tags(benchmark::State& state) {
  const Keys& k = keys();
  IndexFile f("rebuild");
  std::vector<uint32_t> recnos = record_numbers();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint32_t> a = recnos, b = recnos;
    state.ResumeTiming();
    f.cdx->build_tag_packed(tag("YMD", "ymd", 10, true), k.ymd, std::move(a));
    f.cdx->build_tag_packed(tag("ID", "id1+id2", 12, false), k.id, std::move(b));
  }
}
BENCHMARK(BM_index_rebuild_both_tags)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_index_random_seeks(benchmark::State& state) {
  const Keys& k = keys();
  IndexFile f("seek");
  build_both(*f.cdx);
  // A fresh reader: its pages come from the file as the seeks need them.
  auto reader = CdxFile::open(f.file.get());
  auto w = (*reader)->walker(1);
  std::mt19937 rng(5);
  std::vector<std::string> probes;
  for (int i = 0; i < 1000; ++i) probes.push_back(k.id.substr(size_t(rng() % kRows) * 12, 12));
  long found = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRows; ++i) {
      (*reader)->refresh();
      w->seek(probes[(i * 7919u) % probes.size()]);
      found += w->valid();
    }
  }
  state.counters["found"] = double(found);
}
BENCHMARK(BM_index_random_seeks)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_index_walk_tag(benchmark::State& state) {
  IndexFile f("walk");
  build_both(*f.cdx);
  auto reader = CdxFile::open(f.file.get());
  long n = 0;
  for (auto _ : state) {
    // Each round from the file: a reader that has not seen the pages yet.
    state.PauseTiming();
    reader = CdxFile::open(f.file.get());
    auto w = (*reader)->walker(0);
    state.ResumeTiming();
    for (w->first(); w->valid(); w->next()) ++n;
  }
  state.counters["rows"] = double(n) / double(state.iterations());
}
BENCHMARK(BM_index_walk_tag)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
