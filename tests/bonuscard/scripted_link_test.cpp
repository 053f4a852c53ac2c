// The exchanges against a port whose received bytes follow a script: which
// bytes come, and how long after the bytes before them on the line. The
// port keeps its own line clock, moved on by the link's waits, so an answer
// that comes in pieces is cut, joined or missed the same way on every run,
// however busy the computer is.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "bonuscard/cardpoll.h"
#include "simfixture.h"

namespace velmo::card {
namespace {

using testing::ScriptedPrompter;

// A piece of what the terminal sends: `bytes`, `after_ms` of line time after
// the piece before it (the first piece: after the command went out). A piece
// with `stall_ms` comes while the desk's thread is kept from running: the
// first look at the port that finds nothing once the piece is due sleeps
// `stall_ms` of real time, and the bytes are there when it returns.
struct Piece {
  int after_ms = 0;
  std::string bytes;
  int stall_ms = 0;
};

class ScriptedPort final : public CommPort {
 public:
  void script(std::vector<Piece> pieces) {
    pieces_.assign(pieces.begin(), pieces.end());
    armed_ = false;
  }
  // Bytes the terminal sends by itself, there at once.
  void deliver(std::string_view bytes) { received_ += bytes; }
  const std::vector<std::string>& sent() const { return sent_; }

  bool portopen() override { return open_ = true; }
  void portclose() override { open_ = false; }
  bool is_open() const override { return open_; }

  void output(std::string_view bytes) override {
    sent_.emplace_back(bytes);
    if (!armed_) {
      // The terminal's answer starts from the command.
      armed_ = true;
      last_piece_at_ = now_;
      release_due();
    }
  }
  int inbuffercount() override {
    if (received_.empty() && !pieces_.empty() && pieces_.front().stall_ms > 0 && due(pieces_.front())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pieces_.front().stall_ms));
      release_front();
      return 0;
    }
    return int(received_.size());
  }
  std::string input1() override { return std::exchange(received_, {}); }

  void wait_for_bytes(int ms) override { advance(ms, true); }
  void pause(int ms) override { advance(ms, false); }
  // As a real port at 9600 baud, 8 data bits, no parity, 1 stop bit.
  int byte_gap_ms() const override { return 16; }
  int wire_ms(size_t bytes) const override { return int((bytes * 10 * 1000 + 9599) / 9600); }

 private:
  bool due(const Piece& p) const { return armed_ && last_piece_at_ + p.after_ms <= now_; }
  void release_front() {
    received_ += pieces_.front().bytes;
    last_piece_at_ += pieces_.front().after_ms;
    pieces_.pop_front();
  }
  void release_due() {
    while (!pieces_.empty() && pieces_.front().stall_ms == 0 && due(pieces_.front())) release_front();
  }
  // Line time passes. Once the script is played out the line is silent and
  // the wait takes its real time, so the link's own limits run out.
  void advance(int ms, bool until_bytes) {
    if (until_bytes && !received_.empty()) return;
    if (!armed_ || pieces_.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return;
    }
    const Piece& next = pieces_.front();
    const long long next_at = last_piece_at_ + next.after_ms;
    if (until_bytes && next.stall_ms == 0 && next_at <= now_ + ms) now_ = std::max(now_, next_at);
    else now_ += ms;
    release_due();
  }

  std::deque<Piece> pieces_;
  std::string received_;
  std::vector<std::string> sent_;
  long long now_ = 0;
  long long last_piece_at_ = 0;
  bool armed_ = false;
  bool open_ = false;
};

// Polls of 10 ms: the terminal's limits are 100 ms for the ACK and 600 ms for
// an answer in real time, far more than the scripted exchanges take.
constexpr LinkTiming kTiming{10, 2, 5};

struct Link {
  ScriptedPort port;
  JohabCodeTable codes;
  ScriptedPrompter prompter;
  CardTerminal terminal{port, codes, prompter, kTiming};

  // Opens the terminal; its start-up check is answered at once.
  explicit Link(TerminalType type) {
    if (type == TerminalType::jst7500) port.script({{0, "\x06"}, {10, "\x02P0000\x03"}});
    else port.script({{0, "\x02P0000\x03"}});
    terminal.open(type == TerminalType::jst7500 ? "1,1,9600,n,8,1" : "2,1,9600,n,8,1");
  }
  std::string exchange(TerminalType type, std::string_view command) {
    return type == TerminalType::jst7500 ? terminal.jst7500(command) : terminal.kb101s(command);
  }
};

// A read answer: its status, and 40 bytes of the card's data as the KB101S
// sends them (escaped, so holding no STX or ETX).
const std::string kReadData = "P0000" + std::string("0001230042") + std::string(30, '7');

struct LateCase {
  const char* name;
  TerminalType type;
  std::vector<Piece> answer;  // for a JST7500 after its ACK
  std::string expected;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class bonuscard_ScriptedAnswer : public ::testing::TestWithParam<LateCase> {};

TEST_P(bonuscard_ScriptedAnswer, IsTakenWhole) {
  const LateCase& c = GetParam();
  Link link(c.type);
  ASSERT_TRUE(link.terminal.enabled());
  std::vector<Piece> script;
  if (c.type == TerminalType::jst7500) script.push_back({0, "\x06"});
  script.insert(script.end(), c.answer.begin(), c.answer.end());
  link.port.script(script);
  EXPECT_EQ(link.exchange(c.type, "C00"), c.expected);
  EXPECT_TRUE(link.prompter.asked.empty());
}

const std::string kOk("\x02P0000\x03", 7);
const std::string kRead = "\x02" + kReadData + "\x03";

INSTANTIATE_TEST_SUITE_P(
    ScriptedLine, bonuscard_ScriptedAnswer,
    ::testing::Values(
        // An STX read on its own, the rest of the answer later.
        LateCase{"kb_stx_alone_rest_30ms", TerminalType::kb101s, {{0, "\x02"}, {30, "P0000\x03"}}, kOk},
        LateCase{"kb_stx_alone_rest_60ms", TerminalType::kb101s, {{0, "\x02"}, {60, "P0000\x03"}}, kOk},
        LateCase{"jst_stx_alone_rest_45ms", TerminalType::jst7500, {{10, "\x02"}, {45, "P0000\x03"}}, kOk},
        // A read answer with a quiet gap in its middle.
        LateCase{"kb_read_gap_25ms", TerminalType::kb101s,
                 {{0, "\x02" + kReadData.substr(0, 20)}, {25, kReadData.substr(20) + "\x03"}}, kRead},
        LateCase{"kb_read_two_gaps", TerminalType::kb101s,
                 {{0, "\x02P00"}, {20, kReadData.substr(3, 25)}, {40, kReadData.substr(28) + "\x03"}}, kRead},
        // Stray bytes before the STX: a late ACK of an earlier try, a late
        // end of something else.
        LateCase{"jst_late_ack_before_answer", TerminalType::jst7500, {{10, "\x06\x02P0000\x03"}}, kOk},
        LateCase{"kb_stray_bytes_before_answer", TerminalType::kb101s, {{0, "\x06\x03\x02P0000\x03"}}, kOk},
        // The answer comes while the thread is kept from running past the
        // deadline (600 ms), between its look at the port and at the clock.
        LateCase{"kb_answer_while_stalled_past_deadline", TerminalType::kb101s, {{0, kOk, 800}}, kOk},
        LateCase{"jst_answer_while_stalled_past_deadline", TerminalType::jst7500, {{0, kOk, 800}}, kOk}),
    [](const auto& info) { return std::string(info.param.name); });

// The JST7500's ACK read in one piece with a stray byte before it.
TEST(bonuscard_ScriptedAck, StrayByteBeforeAckStillAcknowledges) {
  Link link(TerminalType::jst7500);
  link.port.script({{0, "\x03\x06"}, {10, kOk}});
  EXPECT_EQ(link.terminal.jst7500("C00"), kOk);
  ASSERT_FALSE(link.port.sent().empty());
  EXPECT_EQ(link.port.sent().back(), "\x05");  // the ENQ that asks for the answer
}

// The JST7500's ACK comes while the thread is kept from running past the
// ACK's deadline (100 ms), between its look at the port and at the clock.
TEST(bonuscard_ScriptedAck, AckWhileStalledPastTheDeadlineIsTaken) {
  Link link(TerminalType::jst7500);
  link.port.script({{0, "\x06", 200}, {10, kOk}});
  EXPECT_EQ(link.terminal.jst7500("C00"), kOk);
  ASSERT_FALSE(link.port.sent().empty());
  EXPECT_EQ(link.port.sent().back(), "\x05");
}

// The KB101S's insertion notice, read by the main screen's poll in pieces.
struct NoticeCase {
  const char* name;
  std::vector<std::string> pieces;  // what each tick finds
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class bonuscard_ScriptedNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(bonuscard_ScriptedNotice, IsNoticedAtItsLastPiece) {
  Link link(TerminalType::kb101s);
  ASSERT_TRUE(link.terminal.enabled());
  CardPoller poller(link.terminal, CardPoller::Window::main_screen);
  int noticed = 0;
  QObject::connect(&poller, &CardPoller::card_noticed, [&] { ++noticed; });
  const std::vector<std::string>& pieces = GetParam().pieces;
  for (size_t i = 0; i < pieces.size(); ++i) {
    link.port.deliver(pieces[i]);
    EXPECT_EQ(poller.tick(), i + 1 == pieces.size()) << "tick " << i;
  }
  EXPECT_EQ(noticed, 1);
  EXPECT_FALSE(poller.tick());  // noticed once, not again
}

INSTANTIATE_TEST_SUITE_P(
    ScriptedLine, bonuscard_ScriptedNotice,
    ::testing::Values(NoticeCase{"stx_then_rest", {"\x02", "P6002\x03"}},
                      NoticeCase{"split_in_the_status", {"\x02P60", "02\x03"}},
                      NoticeCase{"three_ticks", {"\x02", "P6", "002\x03"}},
                      NoticeCase{"after_a_stray_byte_and_an_empty_tick", {"\x06\x02", "", "P6002\x03"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::card
