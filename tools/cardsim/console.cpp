/*
 * Carries out one line of console input on the simulator and returns the reply text with a success
 * and a quit flag. The first word picks the command and the rest of the line is its argument.
 * State is reached through the simulator's own calls or with_core, and cards are copied out of it,
 * so files and pictures are written from the copy after with_core has returned.
 */
#include "console.h"

#include <sstream>

namespace velmo::cardsim {
namespace {

// The card a "show", "save" or "png" is about: in the slot, else the one
// ejected last.
std::optional<CardImage> card_in_view(PtyCardSim& sim, std::string* where) {
  // The return type is spelled out because the branches return different types. With no card,
  // where stays untouched.
  return sim.with_core([&](SimCore& core) -> std::optional<CardImage> {
    if (core.slot()) {
      *where = "in the slot";
      return *core.slot();
    }
    if (!core.ejected().empty()) {
      *where = "ejected";
      return core.ejected().back();
    }
    return std::nullopt;
  });
}

ConsoleReply reply(std::string text, bool ok = true) { return {std::move(text) + "\n", ok, false}; }

}  // namespace

ConsoleReply run_command(PtyCardSim& sim, const std::string& line, const PngWriter& png) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string arg;
  // Takes the whole rest of the line, so file names may contain blanks; only leading ones are
  // skipped.
  std::getline(in >> std::ws, arg);
  if (command.empty()) return {"", true, false};

  if (command == "quit" || command == "exit") return {"bye\n", true, true};
  if (command == "help")
    return reply("insert-blank | insert FILE | reinsert | remove | save FILE | show | png FILE | "
                 "fault no-ack|garbage|answer-n|slow|silent|print-silent on|off [MS] | log | quit");
  if (command == "insert-blank")
    return sim.insert_blank() ? reply("blank card in") : reply("a card is already in", false);
  if (command == "insert") {
    std::string error;
    const auto card = load_card(arg, &error);
    if (!card) return reply(error, false);
    return sim.insert(*card) ? reply("card in") : reply("a card is already in", false);
  }
  if (command == "reinsert") {
    // Copies the ejected card only if the slot is empty. insert still gives its own answer
    // afterwards, in case a card has come in since.
    const auto card = sim.with_core([](SimCore& core) -> std::optional<CardImage> {
      if (core.slot() || core.ejected().empty()) return std::nullopt;
      return core.ejected().back();
    });
    if (!card) return reply("no ejected card to put back, or a card is in", false);
    return sim.insert(*card) ? reply("card in") : reply("a card is already in", false);
  }
  if (command == "remove") return sim.remove() ? reply("card out") : reply("no card in", false);
  if (command == "show" || command == "save" || command == "png") {
    std::string where;
    const auto card = card_in_view(sim, &where);
    if (!card) return reply("no card", false);
    if (command == "show") return {"card " + where + "\n" + describe(*card), true, false};
    // Checked after the card itself, so "save" without a card answers "no card" even when the name
    // is missing too.
    if (arg.empty()) return reply(command + " needs a file name", false);
    std::string error;
    // Without a picture writer, the comma expression sets the error text and yields false, which
    // goes the same way as a failed write.
    const bool done = command == "save" ? save_card(*card, arg, &error)
                                        : (png ? png(*card, arg, &error) : (error = "no pictures here", false));
    return done ? reply("saved " + arg) : reply(error, false);
  }
  if (command == "fault") {
    std::istringstream a(arg);
    std::string name, state;
    int ms = -1;
    a >> name >> state;
    // A failed extraction stores 0 in ms, which would pass as a given time of 0. Back at -1, the
    // present delays stay as they are.
    if (!(a >> ms)) ms = -1;
    if (state != "on" && state != "off") return reply("fault NAME on|off [MS]", false);
    // An unknown name ends the command here, before any time is changed.
    if (!sim.set_fault(name, state == "on")) return reply("unknown fault " + name, false);
    // The time is taken with "off" as well as "on", and has no effect for faults other than these
    // two.
    if (ms >= 0) {
      sim.with_core([&](SimCore& core) {
        if (name == "slow") core.faults().slow_ms = ms;
        if (name == "garbage") core.faults().garbage_gap_ms = ms;
      });
    }
    return reply("fault " + name + " " + state);
  }
  if (command == "log") {
    // The text is put together inside the call, while the core is at hand, and leaves it as a
    // string of its own.
    return {sim.with_core([](SimCore& core) {
              std::string s;
              for (const auto& c : core.commands()) s += c + "\n";
              return s;
            }),
            true, false};
  }
  return reply("unknown command " + command + " (help lists them)", false);
}

}  // namespace velmo::cardsim
