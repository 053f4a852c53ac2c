// scalegen DIR PERCENT SEED [TODAY]: fills the program folder DIR with the
// data of a large salon after seven years (scalegen.h). PERCENT 100 is
// 100,000 customers, 200,000 visits and 1,000,000 order lines; TODAY
// (yyyy.mm.dd, default the system date) is the day after the last visit.
// Velmo must not be running on DIR.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scalegen.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: scalegen DIR PERCENT SEED [TODAY yyyy.mm.dd]\n");
    return 2;
  }
  velmo::scalegen::Options o;
  o.program_dir = argv[1];
  char* end = nullptr;
  o.percent = std::strtod(argv[2], &end);
  if (!end || *end) {
    std::fprintf(stderr, "scalegen: PERCENT must be a number: %s\n", argv[2]);
    return 2;
  }
  o.seed = std::strtoull(argv[3], &end, 10);
  if (!end || *end) {
    std::fprintf(stderr, "scalegen: SEED must be a whole number: %s\n", argv[3]);
    return 2;
  }
  if (argc == 5) o.today = argv[4];
  const auto start = std::chrono::steady_clock::now();
  velmo::scalegen::Counts c;
  const xbase::Status s = velmo::scalegen::generate(o, &c);
  if (!s.ok()) {
    std::fprintf(stderr, "%s\n", s.to_string().c_str());
    return 1;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::printf("%ld customers, %ld visits (%ld open), %ld order lines (%ld free), %s to %s, %lld ms\n", c.customers,
              c.visits, c.open_visits, c.lines, c.free_lines, c.first_day.c_str(), c.last_day.c_str(),
              static_cast<long long>(ms));
  return 0;
}
