// The wire behaviour of a card terminal, without any port or clock.
//
// SimCore takes the bytes the front desk sends and gives back what the
// terminal sends in reply, each reply with the delay after which it goes
// out. The pseudo-terminal host (ptysim.h) and the tests drive it.
//
// JST7500: a frame STX + command + data + ETX + check byte. A frame whose
// check byte is right is acknowledged with ACK; the answer follows the
// front desk's ENQ. A wrong check byte is answered with NAK. The data of
// "C70" is taken as exactly 45 bytes (it may hold ETX); other data ends at
// ETX.
// KB101S: a frame STX + command + escaped data + ETX, answered at once; the
// data of answers is escaped the same way. It reports a card put in with
// STX "P6002" ETX on its own.
//
// Answers are STX, "P" or "N", four status characters, the data (the block
// for a read) and ETX: a blank card's read answer is seven characters.
//
//   JST7500  KB101S   answer
//   C00      C00      P0000
//   C10      C10      P1004 / P1002 with a card, P1000 without
//   C30      C20      eject: P3000, N3001 without a card
//   C60      C30      read: P6000 + block / P6001 blank card; N6001 no card
//   C70      C40      write block (45 / first 30 bytes): P7000
//   C80 C81  C50      print: P8000; N8001 no card, N8002 bad line
//
// Faults: no-ack (JST7500: frames are never acknowledged), garbage (junk
// bytes, then after a gap the real reply), answer-n (answers STX "N", the
// command has no effect), slow (every reply later by slow_ms), silent
// (nothing at all, not even the insertion notice), print-silent (print
// commands are taken, JST7500: acknowledged, but never carried out nor
// answered).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardimage.h"

namespace velmo::cardsim {

enum class Model { jst7500, kb101s };

struct Faults {
  bool no_ack = false;
  bool garbage = false;
  bool answer_n = false;
  bool slow = false;
  bool silent = false;
  bool print_silent = false;
  int slow_ms = 200;
  int garbage_gap_ms = 5;
};

// Bytes to send, `delay_ms` after the previous emission (or after now).
struct Emission {
  int delay_ms = 0;
  std::string bytes;
};

class SimCore {
 public:
  explicit SimCore(Model model);

  Model model() const { return model_; }
  Faults& faults() { return faults_; }
  const Faults& faults() const { return faults_; }
  // Sets a fault by its command name; false for an unknown name.
  bool set_fault(std::string_view name, bool on);

  std::vector<Emission> receive(std::string_view bytes);

  // The card slot. insert() fails (false) while a card is in.
  bool insert(CardImage card, std::vector<Emission>* notice);
  bool remove();  // takes the card out (into ejected()); false when empty
  const std::optional<CardImage>& slot() const { return slot_; }
  std::optional<CardImage>& slot() { return slot_; }
  // Cards ejected or taken out, oldest first.
  const std::vector<CardImage>& ejected() const { return ejected_; }

  // Every byte received, and every command understood (as "C60", "C80 05...").
  const std::string& received() const { return received_; }
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  void take_jst();
  void take_kb();
  // Performs a command; the answer without framing ("P0000" + data).
  std::string perform(const std::string& command, const std::string& data);
  std::string frame_answer(const std::string& answer) const;
  void emit_reply(const std::string& bytes);

  Model model_;
  Faults faults_;
  std::optional<CardImage> slot_;
  std::vector<CardImage> ejected_;
  std::string buffer_;
  std::optional<std::string> pending_;  // JST7500: answer waiting for ENQ
  std::vector<Emission> out_;
  std::string received_;
  std::vector<std::string> commands_;
};

const char* model_name(Model m);
std::optional<Model> model_from_name(std::string_view name);

}  // namespace velmo::cardsim
