/*
 * Cuts command frames out of a byte stream and carries them out on the card held in slot_.
 * receive() appends to buffer_, take_jst() or take_kb() removes each complete frame and leaves a
 * partial one for the next call, perform() does the work and names the answer, and emit_reply()
 * gathers the output in out_ for receive() to return. On the JST7500 the answer rests in pending_
 * until an ENQ fetches it. Nothing here locks, so callers on several threads must take turns.
 */
#include "simcore.h"

#include <cstdint>
#include <cstdio>

#include "bonuscard/block.h"
#include "bonuscard/protocol.h"

namespace velmo::cardsim {
namespace {

using card::ACK;
using card::ENQ;
using card::ETX;
using card::NAK;
using card::STX;

const std::string kGarbage("\x15\x02Q\xFF\x7Fjunk\x03", 10);

// Readable form of a command for the log: printable bytes as they are.
std::string readable(const std::string& command, const std::string& data) {
  // Command C80 with the data 05A and a byte 0x03 reads "C80 05A\x03".
  std::string s = command;
  if (!data.empty()) s += ' ';
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      s += hex;
    }
  }
  return s;
}

}  // namespace

const char* model_name(Model m) { return m == Model::jst7500 ? "jst7500" : "kb101s"; }

std::optional<Model> model_from_name(std::string_view name) {
  if (name == "jst7500") return Model::jst7500;
  if (name == "kb101s") return Model::kb101s;
  return std::nullopt;
}

SimCore::SimCore(Model model) : model_(model) {}

bool SimCore::set_fault(std::string_view name, bool on) {
  if (name == "no-ack") faults_.no_ack = on;
  else if (name == "garbage") faults_.garbage = on;
  else if (name == "answer-n") faults_.answer_n = on;
  else if (name == "slow") faults_.slow = on;
  else if (name == "silent") faults_.silent = on;
  else if (name == "print-silent") faults_.print_silent = on;
  else return false;
  return true;
}

bool SimCore::insert(CardImage card, std::vector<Emission>* notice) {
  if (slot_) return false;
  slot_ = std::move(card);
  // The notice goes through emit_reply(), so the slow and garbage faults apply to it too. On a
  // JST7500 *notice is left as it was.
  if (model_ == Model::kb101s && !faults_.silent && notice) {
    out_.clear();
    emit_reply(std::string{STX} + "P6002" + ETX);
    *notice = std::move(out_);
    out_.clear();
  }
  return true;
}

bool SimCore::remove() {
  if (!slot_) return false;
  ejected_.push_back(std::move(*slot_));
  slot_.reset();
  return true;
}

// With both faults on, the slow delay falls on the junk: by default 200 ms, junk, 5 ms, reply.
void SimCore::emit_reply(const std::string& bytes) {
  const int delay = faults_.slow ? faults_.slow_ms : 0;
  if (faults_.garbage) {
    out_.push_back({delay, kGarbage});
    out_.push_back({faults_.garbage_gap_ms, bytes});
  } else {
    out_.push_back({delay, bytes});
  }
}

std::vector<Emission> SimCore::receive(std::string_view bytes) {
  received_.append(bytes);
  out_.clear();
  // The bytes are still logged in received_, but a half-received frame and an unfetched answer are
  // dropped, so neither comes back when the fault is switched off.
  if (faults_.silent) {
    buffer_.clear();
    pending_.reset();
    return {};
  }
  buffer_.append(bytes);
  if (model_ == Model::jst7500) take_jst();
  else take_kb();
  return std::move(out_);
}

void SimCore::take_jst() {
  for (;;) {
    // Outside a frame only STX and ENQ mean something.
    size_t i = 0;
    while (i < buffer_.size() && buffer_[i] != STX && buffer_[i] != ENQ) ++i;
    buffer_.erase(0, i);
    if (buffer_.empty()) return;
    if (buffer_[0] == ENQ) {
      buffer_.erase(0, 1);
      // The answer goes out once; a further ENQ gets nothing until another frame has been carried
      // out.
      if (pending_) {
        emit_reply(*pending_);
        pending_.reset();
      }
      continue;
    }
    if (buffer_.size() < 4) return;
    const std::string command = buffer_.substr(1, 3);
    size_t etx;
    if (command == "C70") {
      // The closing ETX is expected at 4 + 45 = 49, behind STX, three command characters and the
      // block, since a search could stop at an ETX inside the data. With the check byte the frame
      // has 51 bytes.
      etx = 4 + card::block_size;
      if (buffer_.size() < etx + 2) return;
      if (buffer_[etx] != ETX) etx = buffer_.find(ETX, 4);  // a short block
    } else {
      etx = buffer_.find(ETX, 4);
      if (etx == std::string::npos) return;
    }
    // Returning before anything is erased keeps the partial frame for the next call.
    if (etx == std::string::npos || buffer_.size() < etx + 2) return;
    const std::string data = buffer_.substr(4, etx - 4);
    const auto check = static_cast<std::uint8_t>(buffer_[etx + 1]);
    buffer_.erase(0, etx + 2);
    // A new frame, even one with a wrong check byte, cancels an answer that was not fetched.
    pending_.reset();
    if (check != card::jst_check_byte(command, data)) {
      commands_.push_back(readable(command, data) + " (bad check byte)");
      emit_reply(std::string(1, NAK));
      continue;
    }
    commands_.push_back(readable(command, data));
    if (faults_.no_ack) continue;
    if (faults_.print_silent && (command == "C80" || command == "C81")) {
      emit_reply(std::string(1, ACK));
      continue;
    }
    // The command takes effect here, before the ACK is queued; the ENQ only fetches the result.
    pending_ = frame_answer(perform(command, data));
    emit_reply(std::string(1, ACK));
  }
}

void SimCore::take_kb() {
  for (;;) {
    const size_t stx = buffer_.find(STX);
    if (stx == std::string::npos) {
      buffer_.clear();
      return;
    }
    buffer_.erase(0, stx);
    const size_t etx = buffer_.find(ETX, 1);
    if (etx == std::string::npos) return;
    const std::string frame = buffer_.substr(1, etx - 1);
    buffer_.erase(0, etx + 1);
    // Too short to hold a command: dropped with neither a log entry nor an answer.
    if (frame.size() < 3) continue;
    const std::string command = frame.substr(0, 3);
    const std::string data = frame.substr(3);
    commands_.push_back(readable(command, data));
    if (faults_.print_silent && command == "C50") continue;
    emit_reply(frame_answer(perform(command, data)));
  }
}

// The answer must have at least five characters, as substr(5) throws on fewer; perform() keeps to
// that in each of its returns.
std::string SimCore::frame_answer(const std::string& answer) const {
  // Status is the first five characters ("P1004"); the rest is data.
  std::string data = answer.substr(5);
  if (model_ == Model::kb101s) data = card::kb_escape(data);
  return std::string{STX} + answer.substr(0, 5) + data + ETX;
}

std::string SimCore::perform(const std::string& command, const std::string& data) {
  const bool jst = model_ == Model::jst7500;
  // What the command is, in the JST7500's terms.
  std::string what = command;
  if (!jst) {
    // The KB101S's own command set; anything else it does not know.
    if (command == "C00" || command == "C10" || command == "C31") what = command;
    else if (command == "C20") what = "C30";
    else if (command == "C30") what = "C60";
    else if (command == "C40") what = "C70";
    else if (command == "C50") what = "C80";
    else if (command == "C70") what = "C03";
    else what = "?";
  }
  if (what == "?") return "N9999";
  // The digit comes from the translated command: a KB101S C30 becomes C60, so without a card it
  // answers N6001.
  const std::string code = what.substr(1, 1);
  auto fail = [&](const char* status) { return "N" + code + status; };
  // Has to stay ahead of the branches below, which change the slot.
  if (faults_.answer_n) return fail("999");

  if (what == "C00") return "P0000";
  if (what == "C10") return slot_ ? (jst ? "P1004" : "P1002") : "P1000";
  if (what == "C30") {
    if (!remove()) return fail("001");
    return "P3000";
  }
  if (what == "C31") return "P3100";
  if (what == "C03") return "P0300";
  if (what == "C60") {
    if (!slot_) return fail("001");
    if (!slot_->block) return "P6001";
    // The KB101S keeps only the first 30 bytes of a block.
    return "P6000" + (jst ? *slot_->block : slot_->block->substr(0, size_t(card::kb101s_block_size)));
  }
  if (what == "C70") {
    if (!slot_) return fail("001");
    std::string block = jst ? data : card::kb_unescape(data);
    // Cuts a long block and pads a short one with blanks, so a stored block has the model's full
    // length.
    block.resize(size_t(jst ? card::block_size : card::kb101s_block_size), ' ');
    slot_->block = block;
    return "P7000";
  }
  if (what == "C80" || what == "C81") {
    if (!slot_) return fail("001");
    if (data.size() < 2) return fail("002");
    const long n = card::leading_number(data.substr(0, 2));
    int line = 0;
    std::string text;
    if (jst) {
      line = int(n);
      text = data.substr(2);
    } else {
      // Row, a control byte and two digits, then the text. Row 00 is the
      // card's top line, row 01 the column header, rows 02.. the ledger.
      if (data.size() < 5) return fail("002");
      line = n == 0 ? 28 : n == 1 ? 26 : int(n) - 1;
      text = data.substr(5);
    }
    if (line < 1 || line > 28) return fail("002");
    slot_->print(line, text);
    return "P8000";
  }
  return "N9999";
}

}  // namespace velmo::cardsim
