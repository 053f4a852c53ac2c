// Which screens this build of Velmo has: the openers of the main menu bar
// (shell/screens.h) set for every subsystem that is linked in.
#pragma once

namespace velmo {

void wire_screens();

}  // namespace velmo
