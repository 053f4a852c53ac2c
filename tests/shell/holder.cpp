// A second workstation in miniature: opens a table shared, says "ready" on
// its output and holds the table until its input is closed.
#include <cstdio>
#include <iostream>
#include <string>

#include "xbase/table.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shell_holder <table.dbf>\n");
    return 2;
  }
  auto table = xbase::open_table(argv[1]);
  if (!table.ok()) {
    std::printf("failed %s\n", table.status().to_string().c_str());
    std::fflush(stdout);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  table.value()->close();
  return 0;
}
