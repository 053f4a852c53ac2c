// The terminal link over a real pseudo-terminal, against the simulator,
// for both terminal models.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "bonuscard/cardpoll.h"
#include "bonuscard/cardread.h"
#include "common/cp949.h"
#include "simfixture.h"

namespace velmo::card::testing {
namespace {

// An own subclass gives these tests their own suite name, and with it their own list of models:
// this one is instantiated for both, bonuscard_JstOnly for the JST7500 alone.
class bonuscard_Link : public SimTest {};

TEST_P(bonuscard_Link, OpensAndPassesTheStartUpCheckWithoutAMessage) {
  open_terminal();
  EXPECT_TRUE(terminal->enabled());
  EXPECT_TRUE(port.is_open());
  EXPECT_TRUE(prompter.asked.empty());
  // Exactly one C00 means the first try of the check succeeded; a repeated try would show here as
  // a second command.
  EXPECT_EQ(commands(), std::vector<std::string>{"C00"});
}

TEST_P(bonuscard_Link, ReadsABlankCardAndWritesABlockAndLines) {
  open_terminal();
  ASSERT_TRUE(put_in());
  const AgreeingRead blank = agreeing_read(*terminal);
  ASSERT_TRUE(blank.ok);
  // With no block on the card the answer is only STX, a letter, four digits and ETX, which makes 7
  // bytes.
  EXPECT_EQ(blank.answer.size(), 7u);

  // Groups 02, 03 and 15 are the line's control bytes: they must survive.
  const std::string block = complete_block(*encode_block_head("000123", "020315", 2031502), 3, 15);
  EXPECT_TRUE(is_success(terminal->cardm("C70", block)));
  EXPECT_TRUE(is_success(terminal->cardm("C80", terminal->hancode("05ABC"))));
  EXPECT_TRUE(is_success(terminal->cardm("C8026", terminal->hancode(cp949::to_std(QStringLiteral("  ___일자"))))));
  EXPECT_TRUE(is_success(terminal->cardm("C8128", "ID:123h45")));

  const auto card = slot();
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->block);
  // The KB101S is expected to keep only the first 30 of the block's 45 bytes. The fields read back
  // below are checked for both models, so they have to fit in those 30.
  EXPECT_EQ(*card->block, jst() ? block : block.substr(0, 30));
  EXPECT_EQ(card->line_text(5), "ABC");
  // The two leading blanks survive only on the JST7500; the KB101S line is expected to start at
  // the first underscore.
  EXPECT_EQ(QString::fromStdString(card->line_text(26)),
            jst() ? QStringLiteral("  ___일자") : QStringLiteral("___일자"));
  EXPECT_EQ(card->line_text(28), "ID:123h45");

  const AgreeingRead back = agreeing_read(*terminal);
  ASSERT_TRUE(back.ok);
  const ReadAnswer a(back.answer);
  EXPECT_EQ(a.shop_first(), "000123");
  EXPECT_EQ(a.shop_second(), "000123");
  EXPECT_EQ(a.customer(), "020315");
  EXPECT_EQ(a.balance(), 2031502);
  EXPECT_EQ(a.card_number(), 3);
  EXPECT_EQ(a.lines(), 15);
}

// The line paced at 9600 baud, with the terminals' own short waits: a
// 45-byte block write and a full ledger line take 47 to 59 ms on the wire
// before the terminal even has them, and each is still answered; the eject
// after them is not mistaken for anything late. (1 ms polls; 3 ms for the
// JST7500, whose ten ACK polls would leave a loaded test machine only 10 ms
// for the simulator to answer.)
TEST_P(bonuscard_Link, AtTheRealLineSpeedLongFramesAreAnswered) {
  sim->set_pacing(PtyCardSim::line_speed);
  // The replacement has to be in place before open_terminal(), so that the start-up check already
  // runs with these waits.
  terminal = std::make_unique<CardTerminal>(port, codes, prompter, LinkTiming{jst() ? 3 : 1, 2, 5});
  open_terminal();
  ASSERT_TRUE(terminal->enabled());
  EXPECT_TRUE(prompter.asked.empty());
  ASSERT_TRUE(put_in());
  const std::string block = complete_block(*encode_block_head("000123", "000045", 12345), 1, 1);
  // Two digits of line number, 11 characters of date and 40 of filler make 53 bytes of data. The
  // card shows the last 51, hence line.substr(2) below.
  const std::string line = "01" + std::string("2026.12.26 ") + std::string(40, 'x');
  EXPECT_TRUE(is_success(terminal->cardm("C70", block)));
  EXPECT_TRUE(is_success(terminal->cardm("C80", line)));
  EXPECT_TRUE(is_success(terminal->cardm("C30")));
  // This must stop the test on failure, because back() on an empty container is undefined.
  ASSERT_FALSE(ejected().empty());
  EXPECT_EQ(ejected().back().line_text(1), line.substr(2));
  EXPECT_EQ(*ejected().back().block, jst() ? block : block.substr(0, 30));
}

TEST_P(bonuscard_Link, ControlBytesInDataAreEscapedOnlyOnTheKb101s) {
  open_terminal();
  ASSERT_TRUE(put_in());
  // The shop "000300" holds the group 03, which becomes the byte 0x03 within the first 13 bytes of
  // the block, the part compared below.
  const std::string block = complete_block(*encode_block_head("000300", "000002", 15), 1, 0);
  terminal->cardm("C70", block);
  const std::string wire = received();
  // Callers use the command C70 for both models; cardm() sends it to the KB101S as C40, so the
  // search depends on the model.
  const size_t at = wire.find(jst() ? "C70" : "C40");
  // Without this stop, npos + 3 would wrap round to 2 and the comparison would run on unrelated
  // bytes.
  ASSERT_NE(at, std::string::npos);
  const std::string sent = wire.substr(at + 3, 13);
  if (jst()) {
    EXPECT_EQ(sent, block.substr(0, 13));
  } else {
    // Escaping replaces a byte by one other byte, so 13 bytes of the block are still 13 on the
    // wire.
    EXPECT_EQ(sent, kb_escape(block.substr(0, 13)));
    EXPECT_NE(sent.find('\x67'), std::string::npos);
    EXPECT_EQ(sent.find('\x03'), std::string::npos);
  }
}

TEST_P(bonuscard_Link, SilentTerminalGivesSTXNAndIsDisabledAfterThreeMessages) {
  // The fault is set before opening, because it is the start-up check inside open_terminal() that
  // has to meet the silence.
  set_faults([](cardsim::Faults& f) { f.silent = true; });
  open_terminal();
  EXPECT_FALSE(terminal->enabled());
  // Each failed try of the check asks the user once; after the third the terminal is given up and
  // stays disabled.
  ASSERT_EQ(prompter.asked.size(), 3u);
  for (const auto& m : prompter.asked) {
    EXPECT_EQ(m.what, CardAsk::terminal_check);
    EXPECT_EQ(m.timeout_ms, 3000);
    EXPECT_EQ(m.text, QStringLiteral("보너스 카드기를 확인하여 주세요!!\n카드기를 켜고 카드를 제거하십시오."));
  }
  // Taken after the check has ended, so that any byte the disabled terminal sent later would make
  // the comparison below fail.
  const std::string sent_during_check = received();
  // Disabled: nothing more goes out, and every command fails at once.
  EXPECT_EQ(terminal->cardm("C10"), failed_answer());
  EXPECT_EQ(received(), sent_during_check);
  // The exchange itself answers exactly STX "N".
  EXPECT_EQ(jst() ? terminal->jst7500("C10") : terminal->kb101s("C10"), failed_answer());
  // A start-up check of a disabled terminal does nothing.
  prompter.asked.clear();
  terminal->startup_check();
  EXPECT_TRUE(prompter.asked.empty());
}

TEST_P(bonuscard_Link, AStartUpCheckThatSucceedsOnTheSecondTryShowsOneMessage) {
  set_faults([](cardsim::Faults& f) { f.answer_n = true; });
  // The prompter calls this while the check waits for the user's reply. Clearing the fault here
  // plays the user who switches the terminal on, and the try that follows succeeds.
  prompter.answer = [this](const CardMessage&) {
    set_faults([](cardsim::Faults& f) { f.answer_n = false; });
    return Reply::ok;
  };
  open_terminal();
  EXPECT_TRUE(terminal->enabled());
  EXPECT_EQ(prompter.kinds(), std::vector<CardAsk>{CardAsk::terminal_check});
  // One C00 that was refused and one that was accepted.
  EXPECT_EQ(commands().size(), 2u);
}

TEST_P(bonuscard_Link, AnswerNIsReturnedUnchanged) {
  open_terminal();
  set_faults([](cardsim::Faults& f) { f.answer_n = true; });
  const std::string answer = terminal->cardm("C10");
  // A refusal by the terminal keeps its code, here 1999, and so differs from failed_answer(),
  // which is only STX "N" and stands for an exchange that got no answer.
  EXPECT_EQ(answer, std::string("\x02N1999\x03"));
  EXPECT_FALSE(is_success(answer));
}

TEST_P(bonuscard_Link, GarbageBeforeTheAnswerIsDropped) {
  open_terminal();
  ASSERT_TRUE(put_in(card_with_block("000123", "000045", 12345, 1, 2)));
  set_faults([](cardsim::Faults& f) {
    // The gap separates the garbage from the real answer in time, so the link can't take the first
    // bytes that arrive, or a short pause after them, for the whole answer.
    f.garbage = true;
    f.garbage_gap_ms = 30;
  });
  // The code for a card that is in depends on the model: 1004 from the JST7500, 1002 from the
  // KB101S.
  EXPECT_EQ(terminal->cardm("C10"), jst() ? std::string("\x02P1004\x03") : std::string("\x02P1002\x03"));
  const AgreeingRead read = agreeing_read(*terminal);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(ReadAnswer(read.answer).balance(), 12345);
}

TEST_P(bonuscard_Link, ALateAnswerIsNotTakenForTheNextCommand) {
  open_terminal();
  ASSERT_TRUE(put_in());
  // The first exchange gives up before the slow answer comes ...
  const int late_ms = jst() ? 300 : 900;
  set_faults([late_ms](cardsim::Faults& f) {
    f.slow = true;
    f.slow_ms = late_ms;
  });
  EXPECT_EQ(terminal->cardm("C10"), failed_answer());
  set_faults([](cardsim::Faults& f) { f.slow = false; });
  // ... and the next one hears its own answer, not the late one.
  std::this_thread::sleep_for(std::chrono::milliseconds(jst() ? 400 : 1000));
  // The code shows whose answer it is: 6001 belongs to C60, while a late one for C10 would begin
  // with 10.
  EXPECT_EQ(terminal->cardm("C60"), std::string("\x02P6001\x03"));
}

class bonuscard_JstOnly : public SimTest {};

TEST_P(bonuscard_JstOnly, NeverAcknowledgedGivesSTXNWithoutENQ) {
  open_terminal();
  // Set only after opening, since a terminal that never acknowledges would fail the start-up check
  // and be disabled.
  set_faults([](cardsim::Faults& f) { f.no_ack = true; });
  const size_t before = received().size();
  EXPECT_EQ(terminal->jst7500("C10"), failed_answer());
  const std::string after = received().substr(before);
  // Equality with a single frame also shows that the frame is not sent a second time when no ACK
  // comes.
  EXPECT_EQ(after, jst_frame("C10", "").bytes());
  EXPECT_EQ(after.find(ENQ), std::string::npos);
}

TEST_P(bonuscard_JstOnly, HandshakeIsACKThenENQ) {
  open_terminal();
  const size_t before = received().size();
  EXPECT_EQ(terminal->jst7500("C10"), std::string("\x02P1000\x03"));
  // The simulator's side of the exchange: the frame, then, once its ACK has been heard, one ENQ
  // that asks for the answer.
  EXPECT_EQ(received().substr(before), jst_frame("C10", "").bytes() + std::string(1, ENQ));
}

TEST_P(bonuscard_Link, CardPollingOfTheMainScreen) {
  open_terminal();
  // The poller is not started here; the test calls tick() itself, so each poll happens at a known
  // point.
  CardPoller poll(*terminal, CardPoller::Window::main_screen);
  int noticed = 0;
  QObject::connect(&poll, &CardPoller::card_noticed, [&] { ++noticed; });
  const size_t before = received().size();
  EXPECT_FALSE(poll.tick());
  ASSERT_TRUE(put_in());
  // The KB101S reports the card unasked, and the report needs a moment to reach the port before
  // tick() looks for it.
  if (!jst()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(poll.tick());
  EXPECT_EQ(noticed, 1);
  if (jst()) {
    EXPECT_EQ(poll.interval_ms(), 200);
    EXPECT_TRUE(poll.tick()) << "the JST7500 is asked every time";
  } else {
    EXPECT_EQ(poll.interval_ms(), 500);
    // The KB101S told it once; nothing is ever sent while waiting.
    EXPECT_FALSE(poll.tick());
    EXPECT_EQ(received().size(), before);
  }
}

TEST_P(bonuscard_Link, CardPollingAtCheckoutStopsWhenACardIsSeen) {
  open_terminal();
  CardPoller poll(*terminal, CardPoller::Window::checkout);
  poll.start();
  EXPECT_TRUE(poll.active());
  EXPECT_FALSE(poll.tick());
  EXPECT_TRUE(poll.active());
  ASSERT_TRUE(put_in());
  EXPECT_TRUE(poll.tick());
  EXPECT_FALSE(poll.active());
  // After opening, the last command was C00, so this C10 comes from the polling. At checkout it is
  // expected from both models, whereas on the main screen the KB101S is sent nothing.
  EXPECT_EQ(commands().back(), "C10");
}

TEST_P(bonuscard_Link, PollingIsNeverSwitchedOnForADisabledTerminal) {
  set_faults([](cardsim::Faults& f) { f.silent = true; });
  open_terminal();
  CardPoller poll(*terminal, CardPoller::Window::main_screen);
  poll.start();
  EXPECT_FALSE(poll.active());
}

INSTANTIATE_TEST_SUITE_P(Models, bonuscard_Link, ::testing::Values(Model::jst7500, Model::kb101s), model_name);
INSTANTIATE_TEST_SUITE_P(Models, bonuscard_JstOnly, ::testing::Values(Model::jst7500), model_name);

// Settings that leave the terminal off, with no port and no message.
struct OffCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores only.
  const char* name;
  // The setting as open() gets it: terminal type, port number, then baud rate, parity, data bits
  // and stop bits.
  const char* value;
};

class bonuscard_TerminalOff : public ::testing::TestWithParam<OffCase> {};

TEST_P(bonuscard_TerminalOff, NoPortNoMessage) {
  ensure_core_application();
  // A working simulator sits behind port 3, so a setting accepted by mistake would open a real
  // port and leave bytes in received().
  PtyCardSim sim(Model::jst7500);
  std::string error;
  ASSERT_TRUE(sim.start(&error)) << error;
  ::setenv("VELMO_COMPORT_3", sim.path().c_str(), 1);
  QtCommPort port;
  JohabCodeTable codes;
  ScriptedPrompter prompter;
  CardTerminal terminal(port, codes, prompter);
  terminal.open(GetParam().value);
  EXPECT_FALSE(terminal.enabled());
  EXPECT_FALSE(port.is_open());
  EXPECT_TRUE(prompter.asked.empty());
  EXPECT_EQ(terminal.cardm("C00"), failed_answer());
  EXPECT_TRUE(sim.with_core([](cardsim::SimCore& c) { return c.received().empty(); }));
  sim.stop();
  ::unsetenv("VELMO_COMPORT_3");
}

// Each row spoils one thing in "1,3,9600,n,8,1": type 0 or 3, port 0, a letter in the baud rate,
// parity x, 9 data bits, 3 stop bits, or parts left out.
INSTANTIATE_TEST_SUITE_P(Settings, bonuscard_TerminalOff,
                         ::testing::Values(OffCase{"missing_key", ""}, OffCase{"type_none", "0,3,9600,n,8,1"},
                                           OffCase{"port_zero", "1,0,9600,n,8,1"},
                                           OffCase{"unknown_type", "3,3,9600,n,8,1"},
                                           OffCase{"bad_baud", "1,3,96x0,n,8,1"},
                                           OffCase{"bad_parity", "1,3,9600,x,8,1"},
                                           OffCase{"bad_data_bits", "1,3,9600,n,9,1"},
                                           OffCase{"bad_stop_bits", "1,3,9600,n,8,3"},
                                           OffCase{"too_few_parts", "1,3,9600,n,8"},
                                           OffCase{"nothing_after_port", "1,3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(bonuscard_PortSettings, Parse) {
  const auto s = parse_port_settings("19200,E,7,2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->baud, 19200);
  EXPECT_EQ(s->parity, 'e');
  EXPECT_EQ(s->data_bits, 7);
  // Stop bits are held in tenths so that 1.5 stays a whole number; "2" becomes 20. The parity
  // letter is stored in lower case.
  EXPECT_EQ(s->stop_tenths, 20);
  EXPECT_TRUE(parse_port_settings(" 9600 , n , 8 , 1.5 "));
  EXPECT_FALSE(parse_port_settings(""));
  EXPECT_FALSE(parse_port_settings("9600,n,8,1,1"));
  EXPECT_FALSE(parse_port_settings("-9600,n,8,1"));
}

TEST(bonuscard_PortDevice, EnvironmentNamesThePortElseTheSerialDevice) {
  ::unsetenv("VELMO_COMPORT_7");
  // Ports count from 1 and the serial devices from 0, so port 7 is ttyS6.
  EXPECT_EQ(port_device(7), "/dev/ttyS6");
  ::setenv("VELMO_COMPORT_7", "/tmp/cardtty", 1);
  EXPECT_EQ(port_device(7), "/tmp/cardtty");
  ::unsetenv("VELMO_COMPORT_7");
}

TEST(bonuscard_PortOpen, AMissingDeviceIsTheSilentTerminal) {
  ensure_core_application();
  QTemporaryDir dir;
  ::setenv("VELMO_COMPORT_4", (dir.path() + "/nothing-here").toLocal8Bit().constData(), 1);
  QtCommPort port;
  JohabCodeTable codes;
  ScriptedPrompter prompter;
  CardTerminal terminal(port, codes, prompter, {1, 2, 5});
  // The settings are valid, so the terminal is wanted and its absence is reported; the settings
  // that switch it off give no message.
  terminal.open("1,4,9600,n,8,1");
  EXPECT_FALSE(port.is_open());
  EXPECT_FALSE(terminal.enabled());
  EXPECT_EQ(prompter.asked.size(), 3u) << "the user is told to check the terminal";
  ::unsetenv("VELMO_COMPORT_4");
}

// The simulator as a program, reached through the link it makes.
TEST(bonuscard_CardsimProgram, ServesATerminalThroughItsLink) {
  ensure_core_application();
  QTemporaryDir dir;
  const QString link = dir.path() + "/cardtty";
  QProcess sim;
  sim.start(QStringLiteral(CARDSIM_PROGRAM), {"--model", "kb101s", "--link", link});
  ASSERT_TRUE(sim.waitForStarted());
  QByteArray out;
  while (!out.contains("linked") && sim.waitForReadyRead(5000)) out += sim.readAllStandardOutput();
  // The link must exist before the terminal opens it, or the port would be a missing device and
  // the check would fail.
  ASSERT_TRUE(out.contains("linked")) << out.constData();

  ::setenv("VELMO_COMPORT_5", link.toLocal8Bit().constData(), 1);
  QtCommPort port;
  JohabCodeTable codes;
  ScriptedPrompter prompter;
  CardTerminal terminal(port, codes, prompter, {10, 2, 5});
  // Type 2 selects the KB101S, matching the model the program was started with; port 5 leads to
  // the link through the variable set above.
  terminal.open("2,5,9600,n,8,1");
  ASSERT_TRUE(terminal.enabled());
  sim.write("insert-blank\n");
  QByteArray reply;
  while (!reply.contains("blank card in") && sim.waitForReadyRead(5000)) reply += sim.readAllStandardOutput();
  // The KB101S reports the card by itself; the next exchange drops that.
  for (int i = 0; i < 100 && port.inbuffercount() == 0; ++i) port.wait_for_bytes(10);
  // Only the first six bytes, STX to the last digit, are compared; the closing ETX is left out.
  EXPECT_TRUE(begins_with(terminal.cardm("C10"), std::string_view("\x02P1002", 6)));
  terminal.cardm("C80", terminal.hancode("01" + cp949::to_std(QStringLiteral("보너스"))));
  const QString card = dir.path() + "/card.txt";
  // The commands go in one write and are carried out in order, so the card is saved and shown
  // before the program quits.
  sim.write(("save " + card + "\nshow\nquit\n").toLocal8Bit());
  // Once the process has ended, its output and the saved file are complete, and both can be read
  // without further waiting.
  ASSERT_TRUE(sim.waitForFinished(5000));
  const QString shown = QString::fromUtf8(sim.readAllStandardOutput());
  EXPECT_TRUE(shown.contains(QStringLiteral("01 | 보너스"))) << shown.toStdString();
  std::string error;
  const auto saved = cardsim::load_card(card.toStdString(), &error);
  ASSERT_TRUE(saved) << error;
  EXPECT_EQ(QString::fromStdString(saved->line_text(1)), QStringLiteral("보너스"));
  EXPECT_FALSE(QFileInfo::exists(link)) << "the link goes with the simulator";
  terminal.close();
  ::unsetenv("VELMO_COMPORT_5");
}

}  // namespace
}  // namespace velmo::card::testing
