// The benchmark work of the table store: a table like `work` and the rows,
// seeks and deletions that storebench and the Google Benchmark targets run
// on it, the same on every engine they are compared with.
#pragma once

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace storebench {

inline std::vector<xbase::FieldSpec> work_fields() {
  return {{"id1", 'C', 6, 0},  {"id2", 'C', 6, 0},   {"ymd", 'C', 10, 0}, {"workno", 'C', 4, 0},
          {"service", 'N', 1, 0}, {"menu", 'C', 20, 0}, {"price", 'N', 7, 0}, {"time", 'N', 3, 0},
          {"bounus", 'N', 7, 0}, {"worker", 'C', 20, 0}, {"done", 'N', 1, 0}};
}

inline std::vector<xbase::TagSpec> work_tags() {
  return {{"ymd", "ymd", "", true, false}, {"id", "id1+id2", "", false, false}};
}

inline std::string zero6(long n) {
  char b[32];
  std::snprintf(b, sizeof b, "%06ld", n);
  return b;
}

// Rows of the append phase: id1 "000001"; id2 a random 1..N/3; ymd from
// 2010.01.01, a day later with probability 1/40 per row; workno a random
// 1..20 right-aligned in 4; service 0; fixed Hangul menu and worker; price a
// random multiple of 5,000 up to 100,000; time 60; bounus 500; done 1.
class Rows {
 public:
  explicit Rows(long n, unsigned seed = 1) : n_(n), rng_(seed) {}

  std::vector<xbase::FieldValue> next() {
    char ymd[16];
    std::snprintf(ymd, sizeof ymd, "%04d.%02d.%02d", y_, m_, d_);
    if (rng_() % 40 == 0) advance();
    char workno[8];
    std::snprintf(workno, sizeof workno, "%4u", unsigned(1 + rng_() % 20));
    long third = n_ / 3 > 0 ? n_ / 3 : 1;
    return {xbase::FieldValue::of_text("id1", "000001"),
            xbase::FieldValue::of_text("id2", zero6(long(1 + rng_() % uint64_t(third)))),
            xbase::FieldValue::of_text("ymd", ymd),
            xbase::FieldValue::of_text("workno", workno),
            xbase::FieldValue::of_number("service", 0),
            xbase::FieldValue::of_text("menu", "\xC4\xBF\xC6\xAE \xB9\xD7 \xBD\xBA\xC5\xB8\xC0\xCF\xB8\xB5"),  // 커트 및 스타일링
            xbase::FieldValue::of_number("price", double(5000 * (1 + rng_() % 20))),
            xbase::FieldValue::of_number("time", 60),
            xbase::FieldValue::of_number("bounus", 500),
            xbase::FieldValue::of_text("worker", "\xB1\xE8\xBF\xB5\xC8\xF1"),  // 김영희
            xbase::FieldValue::of_number("done", 1)};
  }

 private:
  void advance() {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int dim = days[m_ - 1] + (m_ == 2 && y_ % 4 == 0 && (y_ % 100 != 0 || y_ % 400 == 0) ? 1 : 0);
    if (++d_ > dim) {
      d_ = 1;
      if (++m_ > 12) {
        m_ = 1;
        ++y_;
      }
    }
  }
  long n_;
  std::mt19937_64 rng_;
  int y_ = 2010, m_ = 1, d_ = 1;
};

// Seek keys: "000001" and a random 1..4N/9, so that about one in four misses.
inline std::vector<std::string> seek_keys(long n, unsigned seed = 2) {
  std::mt19937_64 rng(seed);
  long top = 4 * n / 9 > 0 ? 4 * n / 9 : 1;
  std::vector<std::string> keys;
  keys.reserve(size_t(n));
  for (long i = 0; i < n; ++i) keys.push_back("000001" + zero6(long(1 + rng() % uint64_t(top))));
  return keys;
}

// A tenth of the rows, each once, in random order.
inline std::vector<uint32_t> rows_to_delete(long n, unsigned seed = 3) {
  std::vector<uint32_t> all(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) all[size_t(i)] = uint32_t(i + 1);
  std::mt19937_64 rng(seed);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(size_t(n / 10));
  return all;
}

}  // namespace storebench
