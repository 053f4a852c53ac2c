// Shared by the .dbf and .fpt fuzz targets: write the files of a table into
// a scratch folder of this process, open it through the table store and
// read every row (and memo), in the stored order and in each tag's order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace fuzzing {

inline std::filesystem::path scratch() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("velmo_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

inline void write(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline void read_all(const std::string& dbf) {
  xbase::OpenOptions how;
  how.share = xbase::Share::exclusive;
  how.read_only = true;
  auto t = xbase::open_table(dbf, how);
  if (!t.ok()) return;
  xbase::set_deleted_visible(true);
  std::vector<std::string> orders{""};
  for (const auto& tag : (*t)->tags()) orders.push_back(tag.name);
  for (const std::string& order : orders) {
    xbase::Cursor c(*t);
    if (!c.set_order(order).ok()) continue;
    size_t rows = 0;
    for (xbase::Status s = c.first(); s.ok() && !c.eof() && rows < 200000; s = c.next(), ++rows) {
      for (const xbase::Field& f : (*t)->fields()) {
        if (f.type == 'M' || f.type == 'G' || f.type == 'B') (void)c.memo(f.name);
        (void)c.text(f.name);
        (void)c.number(f.name);
        (void)c.is_null(f.name);
      }
      if (!order.empty()) (void)c.key();
    }
    if (!order.empty()) {
      (void)c.seek("0");
      (void)c.seek_nearest("A");
    }
  }
  (void)(*t)->close();
}

}  // namespace fuzzing
