// libFuzzer target: any bytes as a .dbf (without index or memo file),
// opened read-only through the table store and read row by row.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_table_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto dir = fuzzing::scratch();
  std::filesystem::remove(dir / "t.cdx");
  std::filesystem::remove(dir / "t.fpt");
  fuzzing::write(dir / "t.dbf", std::string_view(reinterpret_cast<const char*>(data), size));
  fuzzing::read_all((dir / "t.dbf").string());
  return 0;
}
