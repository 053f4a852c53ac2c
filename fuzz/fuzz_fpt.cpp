// libFuzzer target: any bytes as the .fpt memo file of a small valid table
// (a text field and a memo field, rows pointing at blocks 8 to 40), read
// through the table store.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_table_common.h"

namespace {

// Version 0xF5 (FoxPro with .fpt), fields NAME C10 and MEMO M10, rows whose
// memo pointers run over the first blocks of the memo file.
std::string table_bytes() {
  std::string h(32, '\0');
  h[0] = char(0xF5);
  h[1] = 126;
  h[2] = 1;
  h[3] = 1;
  const uint32_t rows = 12;
  std::memcpy(&h[4], &rows, 4);
  uint16_t header = 32 + 2 * 32 + 2, record = 1 + 10 + 10;
  std::memcpy(&h[8], &header, 2);
  std::memcpy(&h[10], &record, 2);
  h[29] = 0x79;
  auto field = [](const char* name, char type, int width) {
    std::string f(32, '\0');
    std::memcpy(&f[0], name, std::strlen(name));
    f[11] = type;
    f[16] = char(width);
    return f;
  };
  h += field("NAME", 'C', 10);
  h += field("MEMO", 'M', 10);
  h += '\x0d';
  h += '\0';
  static const int blocks[rows] = {8, 9, 10, 11, 12, 16, 20, 24, 32, 40, 0, 8};
  for (uint32_t r = 0; r < rows; ++r) {
    std::string rec = " row" + std::to_string(r);
    rec.resize(11, ' ');
    std::string ptr = blocks[r] ? std::to_string(blocks[r]) : "";
    rec += std::string(10 - ptr.size(), ' ') + ptr;
    h += rec;
  }
  h += '\x1a';
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dbf = table_bytes();
  auto dir = fuzzing::scratch();
  std::filesystem::remove(dir / "m.cdx");
  fuzzing::write(dir / "m.dbf", dbf);
  fuzzing::write(dir / "m.fpt", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::read_all((dir / "m.dbf").string());
  return 0;
}
