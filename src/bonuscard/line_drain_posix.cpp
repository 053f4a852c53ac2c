// POSIX side of line_drain.h.
#include "bonuscard/line_drain.h"

#include <termios.h>

namespace velmo::card {

void drain_line(std::intptr_t handle) { ::tcdrain(int(handle)); }

}  // namespace velmo::card
