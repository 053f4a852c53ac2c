// bonuscheck DIR [TODAY]: replays every customer's visits of the program
// folder DIR and prints each place where the bonus ledger does not add up
// (datastore/bonuscheck/bonuscheck.h), then a summary line. TODAY
// (yyyy.mm.dd) is the system's date when left out. Exit status 0 when the
// ledger adds up, 1 with findings, 2 when the tables cannot be read.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "datastore/bonuscheck/bonuscheck.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: bonuscheck DIR [TODAY yyyy.mm.dd]\n");
    return 2;
  }
  std::string today;
  if (argc == 3) {
    today = argv[2];
  } else {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", std::localtime(&now));
    today = text;
  }
  const auto start = std::chrono::steady_clock::now();
  velmo::bonuscheck::Result r;
  if (xbase::Status s = velmo::bonuscheck::run(argv[1], today, &r); !s.ok()) {
    std::fprintf(stderr, "bonuscheck: %s\n", s.to_string().c_str());
    return 2;
  }
  for (const auto& f : r.findings) std::printf("%s\n", velmo::bonuscheck::describe(f).c_str());
  const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  std::printf("고객 %ld명, 방문 %ld건, 주문 %ld건 점검: 맞지 않는 곳 %zu건 (%ld ms)\n", r.customers, r.visits, r.lines,
              r.findings.size(), ms);
  return r.findings.empty() ? 0 : 1;
}
