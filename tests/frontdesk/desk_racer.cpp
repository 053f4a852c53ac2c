// A workstation in miniature for the number tests: over the tables of a
// program folder it takes `rounds` new customers and opens a visit for each,
// all of them starting at the same wall-clock moment as the other racers.
// Usage: desk_racer FOLDER START_EPOCH_MS ROUNDS
#include <QString>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "frontdesk/desk.h"
#include "xbase/table.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string dir = argv[1];
  const long long start = std::stoll(argv[2]);
  const int rounds = std::stoi(argv[3]);
  auto open = [&](const char* rel) {
    auto t = xbase::open_table(dir + "/" + rel);
    if (!t.ok()) {
      std::fprintf(stderr, "%s\n", t.status().to_string().c_str());
      std::exit(1);
    }
    return xbase::Cursor(t.value());
  };
  xbase::Cursor member1 = open("basedata/member1.dbf"), card = open("workdata/card.dbf");
  xbase::Cursor work1 = open("workdata/work.dbf"), work2 = open("workdata/work.dbf");
  member1.set_order("id");
  card.set_order("workno");
  velmo::FrontDesk desk({member1, card, work1, work2}, "000001", "2026.12.22");
  using namespace std::chrono;
  for (int r = 0; r < rounds; ++r) {
    // Every round starts at the same moment on every racer.
    const auto at = time_point<system_clock>(milliseconds(start + r * 40));
    while (system_clock::now() < at) {
    }
    QString number;
    const xbase::Status st = desk.add_customer(&number);
    if (!st.ok() || number.isEmpty()) {
      std::fprintf(stderr, "add: %s\n", st.to_string().c_str());
      return 1;
    }
    const auto loaded = desk.load(number);
    if (!loaded.status.ok()) {
      std::fprintf(stderr, "load: %s\n", loaded.status.to_string().c_str());
      return 1;
    }
    std::printf("%s %s%s\n", number.toStdString().c_str(), card.text("ymd").c_str(), card.text("workno").c_str());
  }
  return 0;
}
