// The simulator's wire behaviour and its card files, without a port.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <fstream>

#include "bonuscard/block.h"
#include "bonuscard/johab.h"
#include "bonuscard/protocol.h"
#include "cardimage.h"
#include "cardpng.h"
#include "common/cp949.h"
#include "simcore.h"

namespace velmo::cardsim {
namespace {

using card::jst_frame;
using card::kb_frame;

// Drives the simulator core directly: a test feeds it the desk's frames through receive and
// examines the emissions that come back, each with its bytes and a delay. The JST7500 acknowledges
// a frame and holds its answer until an ENQ (0x05) asks for it, while the KB101S answers the frame
// itself. The card in the slot changes along the way, so the order of commands matters. Later
// tests leave the wire and check the card's printed surface, its text file and its picture.
// all_bytes joins the emissions and drops their delays.
std::string all_bytes(const std::vector<Emission>& out) {
  std::string s;
  for (const auto& e : out) s += e.bytes;
  return s;
}

// Goes through CP949 to the codes a terminal prints, so tests can write Korean text and compare it
// with line_text, which gives UTF-8 back.
std::string johab(const QString& text) {
  card::JohabCodeTable t;
  return card::to_terminal_codes(cp949::to_std(text), t);
}

// The block head is dereferenced unchecked, so shop, customer and balance must be ones that can be
// encoded. The closing 1 and 2 are the card number and the line count, as describe shows further
// down.
CardImage card_with_block(long long balance) {
  CardImage c;
  c.block = card::complete_block(*card::encode_block_head("000123", "000045", balance), 1, 2);
  return c;
}

TEST(bonuscard_Jst7500Sim, AcknowledgesAFrameAndAnswersAfterENQ) {
  SimCore sim(Model::jst7500);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  EXPECT_EQ(all_bytes(sim.receive(jst_frame("C10", "").bytes())), "\x06");
  EXPECT_EQ(all_bytes(sim.receive("\x05")), "\x02P1004\x03");
  // The first ENQ used the answer up, so a repeated one finds nothing to send.
  EXPECT_TRUE(sim.receive("\x05").empty()) << "one answer per command";
}

TEST(bonuscard_Jst7500Sim, AFrameInPiecesAndAWrongCheckByte) {
  SimCore sim(Model::jst7500);
  const std::string f = jst_frame("C00", "").bytes();
  // The first three bytes are STX, 'C' and '0'. The simulator must keep them without a sound until
  // the rest completes the frame.
  EXPECT_TRUE(sim.receive(f.substr(0, 3)).empty());
  EXPECT_EQ(all_bytes(sim.receive(f.substr(3))), "\x06");
  std::string bad = f;
  // Flipping the lowest bit turns the check byte 0x40 into 0x41, which draws a NAK (0x15).
  bad.back() ^= 0x01;
  EXPECT_EQ(all_bytes(sim.receive(bad)), "\x15");
  // The good frame's answer was never fetched, so this also shows that a refused frame leaves no
  // older answer waiting.
  EXPECT_TRUE(sim.receive("\x05").empty());
}

TEST(bonuscard_Jst7500Sim, BlockWithEtxInsideIsStoredWhole) {
  SimCore sim(Model::jst7500);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  const std::string block = card::complete_block(*card::encode_block_head("000300", "000003", 303), 3, 3);
  // Without an ETX in the block the test would prove nothing. With one, a receiver that ended the
  // frame at the first ETX would cut the block short.
  ASSERT_NE(block.find('\x03'), std::string::npos);
  const std::string f = jst_frame("C70", block).bytes();
  EXPECT_EQ(all_bytes(sim.receive(f)), "\x06");
  EXPECT_EQ(all_bytes(sim.receive("\x05")), "\x02P7000\x03");
  EXPECT_EQ(sim.slot()->block, block);
  sim.receive(jst_frame("C60", "").bytes());
  // The read answer carries the block raw as well, so a reader can't take its first ETX as the end
  // either.
  EXPECT_EQ(all_bytes(sim.receive("\x05")), "\x02P6000" + block + "\x03");
}

TEST(bonuscard_Jst7500Sim, PrintsOnTheLineOfCommandOrData) {
  SimCore sim(Model::jst7500);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  sim.receive(jst_frame("C80", "05ABC").bytes());
  sim.receive("\x05");
  sim.receive(jst_frame("C8128", "ID:123h45").bytes());
  sim.receive("\x05");
  // The 35 blanks place the text at column 35 without wiping the ID printed before: 9 characters
  // of ID and 26 blanks make up the same 35.
  sim.receive(jst_frame("C8028", std::string(35, ' ') + johab(QStringLiteral("<재발급: 0>"))).bytes());
  sim.receive("\x05");
  const CardImage& c = *sim.slot();
  EXPECT_EQ(c.line_text(5), "ABC");
  EXPECT_EQ(QString::fromStdString(c.line_text(28)),
            QStringLiteral("ID:123h45") + QString(26, ' ') + QStringLiteral("<재발급: 0>"));
  EXPECT_EQ(c.prints.size(), 3u);
}

TEST(bonuscard_Jst7500Sim, NoCardMeansFailedAnswers) {
  SimCore sim(Model::jst7500);
  for (const char* cmd : {"C60", "C30"}) {
    sim.receive(jst_frame(cmd, "").bytes());
    EXPECT_TRUE(card::begins_with(all_bytes(sim.receive("\x05")), "\x02N")) << cmd;
  }
  // Asking for the status is no failure without a card: it succeeds with P1000, where a card in
  // the slot gives P1004.
  sim.receive(jst_frame("C10", "").bytes());
  EXPECT_EQ(all_bytes(sim.receive("\x05")), "\x02P1000\x03");
}

TEST(bonuscard_Kb101sSim, AnswersAtOnceAndReportsAnInsertedCard) {
  SimCore sim(Model::kb101s);
  std::vector<Emission> notice;
  ASSERT_TRUE(sim.insert(CardImage{}, &notice));
  EXPECT_EQ(all_bytes(notice), "\x02P6002\x03");
  EXPECT_EQ(all_bytes(sim.receive(kb_frame("C10", "").bytes())), "\x02P1002\x03");
  // A card without a block reads as a success with status 6001; one that holds data answers 6000,
  // as the next test shows.
  EXPECT_EQ(all_bytes(sim.receive(kb_frame("C30", "").bytes())), "\x02P6001\x03");
  EXPECT_FALSE(sim.insert(CardImage{}, &notice)) << "one card at a time";
  EXPECT_EQ(all_bytes(sim.receive(kb_frame("C60", "").bytes())), "\x02N9999\x03")
      << "JST7500 codes mean nothing to it";
}

TEST(bonuscard_Kb101sSim, BlocksGoInAndOutEscapedAndOnlyThirtyBytesAreKept) {
  SimCore sim(Model::kb101s);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  const std::string block = card::complete_block(*card::encode_block_head("020315", "000002", 15), 3, 15);
  sim.receive(kb_frame("C40", block.substr(0, 30)).bytes());
  // The card holds the bytes as they were before escaping; the answer below is escaped anew.
  EXPECT_EQ(sim.slot()->block, block.substr(0, 30));
  const std::string answer = all_bytes(sim.receive(kb_frame("C30", "").bytes()));
  EXPECT_EQ(answer, "\x02P6000" + card::kb_escape(block.substr(0, 30)) + "\x03");
  EXPECT_EQ(answer.find('\x0F'), std::string::npos);
}

TEST(bonuscard_Kb101sSim, RowsLandOnTheCardsLines) {
  SimCore sim(Model::kb101s);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  // The ASSERT returns from the lambda alone, so the test goes on to the next print after a failed
  // translation.
  auto print = [&](const std::string& command, const std::string& data) {
    const auto kb = card::translate_for_kb101s(command, data);
    ASSERT_TRUE(kb);
    EXPECT_EQ(all_bytes(sim.receive(kb_frame(kb->command, kb->data).bytes())), "\x02P8000\x03");
  };
  print("C80", "05ABC");
  print("C8026", "  HEADER");
  print("C8128", "ID:1h2");
  print("C8028", "          <x>");
  const CardImage& c = *sim.slot();
  EXPECT_EQ(c.line_text(5), "ABC");
  EXPECT_EQ(c.line_text(26), "HEADER");
  EXPECT_EQ(c.line_text(28), "ID:1h2    <x>");
}

// `set` switches faults on once the card is in, so the insertion itself runs undisturbed. `check`
// gets the emissions as a list and not as joined bytes, because some cases look at delays and at
// the order of pieces.
struct FaultCase {
  const char* name;
  Model model;
  std::function<void(Faults&)> set;
  std::function<void(const std::vector<Emission>&)> check;
};

class bonuscard_SimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(bonuscard_SimFaults, ChangeWhatGoesOut) {
  const FaultCase& c = GetParam();
  SimCore sim(c.model);
  ASSERT_TRUE(sim.insert(CardImage{}, nullptr));
  c.set(sim.faults());
  std::vector<Emission> out;
  if (c.model == Model::jst7500) {
    // The ENQ is sent whether or not an ACK came, so the no_ack case also proves that an
    // unacknowledged command gives no answer.
    out = sim.receive(jst_frame("C10", "").bytes());
    const auto answer = sim.receive("\x05");
    out.insert(out.end(), answer.begin(), answer.end());
  } else {
    out = sim.receive(kb_frame("C10", "").bytes());
  }
  c.check(out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, bonuscard_SimFaults,
    ::testing::Values(
        FaultCase{"jst_no_ack", Model::jst7500, [](Faults& f) { f.no_ack = true; },
                  [](const auto& out) { EXPECT_TRUE(out.empty()); }},
        FaultCase{"jst_silent", Model::jst7500, [](Faults& f) { f.silent = true; },
                  [](const auto& out) { EXPECT_TRUE(out.empty()); }},
        FaultCase{"kb_silent", Model::kb101s, [](Faults& f) { f.silent = true; },
                  [](const auto& out) { EXPECT_TRUE(out.empty()); }},
        FaultCase{"jst_answer_n", Model::jst7500, [](Faults& f) { f.answer_n = true; },
                  [](const auto& out) { EXPECT_EQ(all_bytes(out), "\x06\x02N1999\x03"); }},
        FaultCase{"kb_slow", Model::kb101s,
                  [](Faults& f) {
                    f.slow = true;
                    f.slow_ms = 250;
                  },
                  [](const auto& out) {
                    // The size must be an ASSERT, since indexing an empty list would be undefined.
                    ASSERT_EQ(out.size(), 1u);
                    EXPECT_EQ(out[0].delay_ms, 250);
                  }},
        FaultCase{"kb_garbage", Model::kb101s,
                  [](Faults& f) {
                    f.garbage = true;
                    f.garbage_gap_ms = 30;
                  },
                  [](const auto& out) {
                    ASSERT_EQ(out.size(), 2u);
                    EXPECT_FALSE(card::is_answer(out[0].bytes));
                    // The gap is carried by the real answer, so the stray bytes go out first and
                    // the answer follows 30 ms later.
                    EXPECT_EQ(out[1].delay_ms, 30);
                    EXPECT_EQ(out[1].bytes, "\x02P1002\x03");
                  }},
        FaultCase{"jst_garbage_before_ack_and_answer", Model::jst7500, [](Faults& f) { f.garbage = true; },
                  [](const auto& out) {
                    // Indexes 1 and 3 hold the ACK and the answer, so garbage goes out before each
                    // of them.
                    ASSERT_EQ(out.size(), 4u);
                    EXPECT_EQ(out[1].bytes, "\x06");
                    EXPECT_EQ(out[3].bytes, "\x02P1004\x03");
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(bonuscard_SimFaults, SilentKbDoesNotReportInsertion) {
  SimCore sim(Model::kb101s);
  sim.faults().silent = true;
  std::vector<Emission> notice;
  // The insertion still succeeds; what the fault holds back is the notice.
  ASSERT_TRUE(sim.insert(CardImage{}, &notice));
  EXPECT_TRUE(notice.empty());
  EXPECT_TRUE(sim.set_fault("garbage", true));
  // An unknown fault name is reported as false, so a mistyped one can't pass as set.
  EXPECT_FALSE(sim.set_fault("smoke", true));
}

// A Korean character takes two columns: 가 has 0 and 1, 나 2 and 3, 다 4 and 5. X at column 3
// destroys 나, whose left half turns blank. Z at column 8 comes two blanks after 다, and blanks in a
// print leave what lies under them alone.
TEST(bonuscard_CardSurface, PrintingOverlaysAndTornWideCharactersVanish) {
  CardImage c;
  c.print(3, johab(QStringLiteral("가나다")));
  EXPECT_EQ(QString::fromStdString(c.line_text(3)), QStringLiteral("가나다"));
  c.print(3, "   X");  // over the right half of 나
  EXPECT_EQ(QString::fromStdString(c.line_text(3)), QStringLiteral("가 X다"));
  c.print(3, "        Z");
  EXPECT_EQ(QString::fromStdString(c.line_text(3)), QStringLiteral("가 X다  Z"));
  EXPECT_EQ(c.prints_at(3).size(), 3u);
}

TEST(bonuscard_CardFiles, SaveAndLoadKeepBlockSurfaceAndPrints) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/card.txt").toStdString();
  CardImage c = card_with_block(12345);
  c.print(28, "ID:123h45");
  c.print(1, johab(QStringLiteral("012024.03.01 적립       400")));
  std::string error;
  ASSERT_TRUE(save_card(c, path, &error)) << error;
  const auto back = load_card(path, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->block, c.block);
  // The surface and the list of prints are compared separately, since overprinting loses text on
  // the surface that the list still has.
  EXPECT_EQ(back->lines, c.lines);
  EXPECT_EQ(back->prints, c.prints);

  CardImage blank;
  ASSERT_TRUE(save_card(blank, path, &error));
  const auto blank_back = load_card(path, &error);
  ASSERT_TRUE(blank_back);
  // A card without a block must come back with none at all, which is different from an empty one.
  EXPECT_FALSE(blank_back->block);
}

TEST(bonuscard_CardFiles, DamagedFilesAreRefusedWithAReason) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/card.txt").toStdString();
  std::string error;
  // Nothing has been written to the path yet, so this is the missing file case.
  EXPECT_FALSE(load_card(path, &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
  for (const char* text : {"not a card\n", "velmo-card 1\nblock 0g\n", "velmo-card 1\nline 29 41\n",
                           "velmo-card 1\nsomething else\n"}) {
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // load_card opens it.
    std::ofstream(path) << text;
    // Without this, the message of the round before would satisfy the check below.
    error.clear();
    EXPECT_FALSE(load_card(path, &error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

// The block's balance is shown as a bare 1400, while 1,400 with its comma comes from the printed
// line.
TEST(bonuscard_CardFiles, DescribeShowsTheBlockAndTheKoreanLines) {
  CardImage c = card_with_block(1400);
  c.print(1, johab(QStringLiteral("012024.03.01 적립       400     1,400")));
  const QString text = QString::fromStdString(describe(c));
  EXPECT_TRUE(text.contains(QStringLiteral("shop 000123 (000123) customer 000045 balance 1400 card 1 lines 2")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("01 | 012024.03.01 적립       400     1,400")));
}

TEST(bonuscard_CardFiles, PictureShowsThePrintedLines) {
  // Drawing text needs a QGuiApplication. Qt keeps references to argc and argv, hence the statics,
  // and the object is left alive for the rest of the process.
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "bonuscard_sim_test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
  }
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/card.png").toStdString();
  CardImage blank;
  std::string error;
  ASSERT_TRUE(save_card_png(blank, path, &error)) << error;
  // Loaded before the second save overwrites the same path, so it can serve as the blank picture
  // to compare with.
  const QImage empty(QString::fromStdString(path));
  CardImage printed = blank;
  printed.print(1, johab(QStringLiteral("2024.03.01 적립       400     1,400")));
  ASSERT_TRUE(save_card_png(printed, path, &error)) << error;
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(1027, 648));
  EXPECT_NE(image, empty) << "the line is drawn";
  // A missing directory must give false, as the function doesn't create it.
  EXPECT_FALSE(save_card_png(printed, dir.path().toStdString() + "/no/such/dir/card.png", &error));
}

}  // namespace
}  // namespace velmo::cardsim
