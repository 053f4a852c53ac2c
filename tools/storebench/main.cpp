// storebench DIR N [shared]: the table store's benchmark work on a fresh
// table, one line per phase, "PHASE MILLISECONDS":
//   append   N rows with the tags ymd and id kept up to date
//   reindex  both tags rebuilt
//   seek     N random seeks on id (about one in four misses)
//   delete   a tenth of the rows marked deleted, at random
//   pack     the marked rows removed for good
// With "shared" the table is open shared for append, seek and delete, and
// every change takes its locks; reindex and pack need it exclusively.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "work_rows.h"

namespace {

using clock_type = std::chrono::steady_clock;

void report(const char* phase, clock_type::time_point since) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - since).count();
  std::printf("%s %lld\n", phase, static_cast<long long>(ms));
  std::fflush(stdout);
}

int die(const char* what, const xbase::Status& s) {
  std::fprintf(stderr, "storebench: %s: %s\n", what, s.to_string().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "shared")) {
    std::fprintf(stderr, "usage: storebench DIR N [shared]\n");
    return 2;
  }
  std::string path = std::string(argv[1]) + "/work";
  long n = std::atol(argv[2]);
  if (n < 1) {
    std::fprintf(stderr, "storebench: N must be at least 1\n");
    return 2;
  }
  xbase::Share share = argc == 4 ? xbase::Share::shared : xbase::Share::exclusive;

  xbase::Status s = xbase::create_table(path, storebench::work_fields(), storebench::work_tags());
  if (!s.ok()) return die("create", s);

  {
    auto t = xbase::open_table(path, {share, false});
    if (!t.ok()) return die("open", t.status());
    xbase::Cursor c(*t);
    storebench::Rows rows(n);
    auto start = clock_type::now();
    for (long i = 0; i < n; ++i) {
      s = c.append(rows.next());
      if (!s.ok()) return die("append", s);
    }
    report("append", start);
  }
  {
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) return die("open", t.status());
    auto start = clock_type::now();
    s = (*t)->reindex();
    if (!s.ok()) return die("reindex", s);
    report("reindex", start);
  }
  {
    auto t = xbase::open_table(path, {share, false});
    if (!t.ok()) return die("open", t.status());
    xbase::Cursor c(*t);
    s = c.set_order("id");
    if (!s.ok()) return die("order", s);
    std::vector<std::string> keys = storebench::seek_keys(n);
    long found = 0;
    auto start = clock_type::now();
    for (const std::string& k : keys) {
      s = c.seek(k);
      if (!s.ok()) return die("seek", s);
      found += c.found();
    }
    report("seek", start);
    std::fprintf(stderr, "storebench: %ld of %ld seeks found their key\n", found, n);

    std::vector<uint32_t> doomed = storebench::rows_to_delete(n);
    start = clock_type::now();
    for (uint32_t r : doomed) {
      s = c.go(r);
      if (s.ok()) s = c.mark_deleted();
      if (!s.ok()) return die("delete", s);
    }
    report("delete", start);
  }
  {
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    if (!t.ok()) return die("open", t.status());
    auto start = clock_type::now();
    s = (*t)->pack();
    if (!s.ok()) return die("pack", s);
    report("pack", start);
  }
  return 0;
}
