// Waiting until the bytes handed to the serial driver have left on the line:
// the card terminal's waits count from there, so a frame's time on a slow
// line is not taken for the terminal's silence. One call per platform
// (line_drain_posix.cpp, line_drain_windows.cpp), without Qt.
#pragma once

#include <cstdint>

namespace velmo::card {

// `handle` is the open port's native handle (a file descriptor, or a
// Windows HANDLE). Returns at once where the device cannot tell (a
// pseudo-terminal).
void drain_line(std::intptr_t handle);

}  // namespace velmo::card
