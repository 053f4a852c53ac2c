// libFuzzer target: any bytes as a .cdx, held in memory. Opening, walking
// every tag both ways, seeking, a few changes and the structure check must
// come back without a crash, a hang or a read outside the bytes.
// The first byte picks the variant: bit 0 changes too, bits 1-2 the key
// type the tags are read as.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/xbase/index/exercise.h"
#include "../tests/xbase/index/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  static const char types[] = {0, 'N', 'L', 'D'};
  xbase::testing::MemFile file(std::vector<uint8_t>(data + 1, data + size), "fuzz.cdx");
  xbase::testing::exercise_cdx(&file, (mode & 1) != 0, types[(mode >> 1) & 3]);
  return 0;
}
