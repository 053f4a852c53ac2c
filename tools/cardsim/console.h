// The simulator's console: one command a line, one reply.
//
//   insert-blank          put a blank card (no data block) into the slot
//   insert FILE           put a card saved earlier into the slot
//   reinsert              put the card ejected last back into the slot
//   remove                take the card out of the slot
//   save FILE             save the card in the slot (or the one ejected last)
//   show                  the card in the slot (or ejected last) as text
//   png FILE              a picture of that card's surface
//   fault NAME on|off [MS]  NAME: no-ack garbage answer-n slow silent
//                         print-silent; MS sets
//                         the delay of slow (default 200) or the gap after
//                         the garbage (default 5)
//   log                   the commands received so far
//   help, quit
#pragma once

#include <functional>
#include <string>

#include "ptysim.h"

namespace velmo::cardsim {

struct ConsoleReply {
  std::string text;  // for the console, ends with a line break
  bool ok = true;
  bool quit = false;
};

// `png` is handed the picture writer, which needs a GUI application that
// only the program creates (on first use).
using PngWriter = std::function<bool(const CardImage&, const std::string&, std::string*)>;

ConsoleReply run_command(PtyCardSim& sim, const std::string& line, const PngWriter& png = {});

}  // namespace velmo::cardsim
