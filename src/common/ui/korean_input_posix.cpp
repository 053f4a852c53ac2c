// POSIX side: the input methods there (ibus, fcitx) keep their own state per
// user; there is no switch to reach from here.
#include "common/ui/korean_input.h"

namespace velmo {

void switch_to_korean_input(QWidget*) {}

}  // namespace velmo
