// Windows side of line_drain.h.
#include "bonuscard/line_drain.h"

#include <windows.h>

namespace velmo::card {

void drain_line(std::intptr_t handle) { ::FlushFileBuffers(reinterpret_cast<HANDLE>(handle)); }

}  // namespace velmo::card
