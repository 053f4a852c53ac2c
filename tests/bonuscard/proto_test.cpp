// Frames, check bytes, escaping and the KB101S translation, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bonuscard/protocol.h"

namespace velmo::card {
namespace {

// Compares strings built for two card terminals with bytes written out by hand. JST7500 frames end
// in a check byte and carry their data raw; KB101S frames have no check byte and carry it escaped.
// For the KB101S, a JST7500 command first passes through translate_for_kb101s, which may give no
// result, and kb_frame then frames and escapes what comes out. The last tests cover how answers
// are told apart and how line numbers are read. bytes() takes integers, so zero bytes are kept.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Both sides of a comparison go through this, so a failure shows readable pairs instead of raw
// control bytes.
std::string hex(const std::string& s) {
  std::string out;
  char two[4];
  for (char c : s) {
    // Without the cast, a signed char holding 0xFF would widen and print as FFFFFFFF. Two digits,
    // a blank and the closing zero fill the four bytes of `two` exactly.
    std::snprintf(two, sizeof two, "%02X ", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

// `name` becomes part of the test's name, so it must be unique in its suite and hold only letters,
// digits and underscores. For the KB101S cases, `command` and `data` are still in the JST7500's
// form.
struct WireCase {
  const char* name;
  std::string command;
  std::string data;
  std::string wire;
};

class bonuscard_JstFrames : public ::testing::TestWithParam<WireCase> {};

TEST_P(bonuscard_JstFrames, MatchTheTerminalsBytes) {
  const WireCase& c = GetParam();
  EXPECT_EQ(hex(jst_frame(c.command, c.data).bytes()), hex(c.wire));
}

// The check byte is the XOR of everything after STX up to and including ETX: for C10, 43 ^ 31 ^ 30
// ^ 03 = 41.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, bonuscard_JstFrames,
    ::testing::Values(
        WireCase{"card_status", "C10", "", bytes({0x02, 0x43, 0x31, 0x30, 0x03, 0x41})},
        WireCase{"status_check", "C00", "", bytes({0x02, 0x43, 0x30, 0x30, 0x03, 0x40})},
        WireCase{"ledger_line_5", "C80", "05ABC",
                 bytes({0x02, 0x43, 0x38, 0x30, 0x30, 0x35, 0x41, 0x42, 0x43, 0x03, 0x0D})},
        WireCase{"card_number_line", "C8128", "ID:123h45",
                 bytes({0x02, 0x43, 0x38, 0x31, 0x32, 0x38, 0x49, 0x44, 0x3A, 0x31, 0x32, 0x33, 0x68, 0x34,
                        0x35, 0x03, 0x2D})},
        // A line number in the command or in the data is the same on the wire.
        WireCase{"line_in_data", "C81", "28ID:123h45",
                 bytes({0x02, 0x43, 0x38, 0x31, 0x32, 0x38, 0x49, 0x44, 0x3A, 0x31, 0x32, 0x33, 0x68, 0x34,
                        0x35, 0x03, 0x2D})},
        // ETX inside the data goes out as it is: the JST7500 does not escape.
        WireCase{"etx_in_data", "C70", bytes({0x00, 0x03, 0x10}),
                 bytes({0x02, 0x43, 0x37, 0x30, 0x00, 0x03, 0x10, 0x03, 0x43 ^ 0x37 ^ 0x30 ^ 0x03 ^ 0x10 ^ 0x03})}),
    [](const auto& info) { return std::string(info.param.name); });

class bonuscard_KbFrames : public ::testing::TestWithParam<WireCase> {};

TEST_P(bonuscard_KbFrames, TranslatedAndEscapedMatchTheTerminalsBytes) {
  const WireCase& c = GetParam();
  const auto kb = translate_for_kb101s(c.command, c.data);
  ASSERT_TRUE(kb.has_value());
  EXPECT_EQ(hex(kb_frame(kb->command, kb->data).bytes()), hex(c.wire));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, bonuscard_KbFrames,
    ::testing::Values(
        WireCase{"card_status", "C10", "", bytes({0x02, 0x43, 0x31, 0x30, 0x03})},
        WireCase{"eject", "C30", "", bytes({0x02, 0x43, 0x32, 0x30, 0x03})},
        WireCase{"ledger_line_5", "C80", "05ABC",
                 bytes({0x02, 0x43, 0x35, 0x30, 0x30, 0x36, 0x1E, 0x30, 0x35, 0x41, 0x42, 0x43, 0x03})},
        WireCase{"write_escapes_data", "C70", bytes({0x00, 0x02, 0x03, 0x0F, 0x10}),
                 bytes({0x02, 0x43, 0x34, 0x30, 0x00, 0x66, 0x67, 0x73, 0x10, 0x03})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(bonuscard_Frames, DataGoesInItsOwnPieceBetweenHeadAndTail) {
  const Frame j = jst_frame("C80", "05ABC");
  // The literal is split because C, 8 and 0 are hex digits and would otherwise be read as part of
  // the \x02 escape.
  EXPECT_EQ(j.head, "\x02" "C80");
  EXPECT_EQ(j.data, "05ABC");
  EXPECT_EQ(hex(j.tail), hex(bytes({0x03, 0x0D})));
  const Frame empty = jst_frame("C10", "");
  // With no data the tail is empty too, yet the card_status case shows that bytes() still ends in
  // ETX and the check byte.
  EXPECT_TRUE(empty.data.empty());
  EXPECT_TRUE(empty.tail.empty());

  const Frame k = kb_frame("C40", bytes({0x02, 0x41}));
  EXPECT_EQ(k.head, "\x02" "C40");
  EXPECT_EQ(hex(k.data), hex(bytes({0x66, 0x41})));
  EXPECT_EQ(k.tail, "\x03");
}

TEST(bonuscard_Escaping, OnlyTheThreeControlBytesAreReplaced) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string esc = kb_escape(all);
  // Each byte is replaced by exactly one other, so escaping never changes a length and positions
  // can be compared one to one.
  ASSERT_EQ(esc.size(), all.size());
  for (int b = 0; b < 256; ++b) {
    const int expect = b == 0x02 ? 0x66 : b == 0x03 ? 0x67 : b == 0x0F ? 0x73 : b;
    EXPECT_EQ(static_cast<unsigned char>(esc[size_t(b)]), expect) << "byte " << b;
  }
  // The substitutes themselves go out unchanged, so they come back as the
  // control bytes: the escaping is one-way for them.
  EXPECT_EQ(hex(kb_escape(bytes({0x66, 0x67, 0x73}))), hex(bytes({0x66, 0x67, 0x73})));
  EXPECT_EQ(hex(kb_unescape(bytes({0x02, 0x50, 0x73, 0x66, 0x67, 0x41}))),
            hex(bytes({0x02, 0x50, 0x0F, 0x02, 0x03, 0x41})));
  // Every block byte (values 0..99 and blanks) survives the round trip.
  std::string block;
  // The round trip holds because the substitutes 0x66, 0x67 and 0x73 are 102, 103 and 115, all
  // above 99, and a blank is 0x20.
  for (int v = 0; v < 100; ++v) block += static_cast<char>(v);
  block += "     ";
  EXPECT_EQ(kb_unescape(kb_escape(block)), block);
}

struct TranslationCase {
  const char* name;
  std::string command;
  std::string data;
  bool sent;
  std::string kb_command;
  std::string kb_data;
};

class bonuscard_Translation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(bonuscard_Translation, FirstFittingRowIsUsed) {
  const TranslationCase& c = GetParam();
  const auto kb = translate_for_kb101s(c.command, c.data);
  ASSERT_EQ(kb.has_value(), c.sent);
  // An untranslated command leaves `kb` empty, so it must not be dereferenced below.
  if (!c.sent) return;
  EXPECT_EQ(hex(kb->command), hex(c.kb_command));
  EXPECT_EQ(hex(kb->data), hex(c.kb_data));
}

// 13 + 2 + 30 = 45 bytes. The cut at 30 keeps the 0x03 and 15 of the blanks. The 0x03 is expected
// unescaped, since escaping belongs to kb_frame and not to the translation.
const std::string block45 = std::string(13, '\x01') + "\x03\x05" + std::string(30, ' ');

INSTANTIATE_TEST_SUITE_P(
    Table, bonuscard_Translation,
    ::testing::Values(
        TranslationCase{"status", "C00", "", true, "C00", ""},
        TranslationCase{"c03", "C03", "x", true, "C70", "x"},
        TranslationCase{"card_status", "C10", "", true, "C10", ""},
        TranslationCase{"c20", "C20", "", true, "C31", ""},
        TranslationCase{"eject", "C30", "", true, "C20", ""},
        TranslationCase{"read", "C60", "", true, "C30", ""},
        TranslationCase{"write_keeps_30_bytes", "C70", block45, true, "C40", block45.substr(0, 30)},
        TranslationCase{"reissue_line", "C8028", "   <x>", true, "C5000\x1E" "05", "   <x>"},
        TranslationCase{"reissue_line_number_in_data", "C80", "28<x>", true, "C5000\x1E" "05", "28<x>"},
        TranslationCase{"ledger_line_24", "C80", "24text", true, "C5025\x1E" "05", "text"},
        TranslationCase{"ledger_line_1", "C80", "01a", true, "C5002\x1E" "05", "a"},
        TranslationCase{"header_two_blanks_read_as_zero", "C8026", "  ___x", true, "C5001\x1E" "05", "___x"},
        TranslationCase{"card_number_line", "C8128", "ID:1h2", true, "C5000\x1F" "03", "ID:1h2"},
        TranslationCase{"unknown", "C99", "", false, "", ""},
        TranslationCase{"c81_other_line", "C8101", "x", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer needs STX and a status letter, so a lone STX is not one yet. A text shorter than the
// wanted beginning doesn't match.
TEST(bonuscard_Answers, AreToldByTheirBeginning) {
  EXPECT_TRUE(is_success("\x02P1004\x03"));
  EXPECT_TRUE(is_answer("\x02N"));
  EXPECT_FALSE(is_success("\x02N1004"));
  EXPECT_FALSE(is_answer("P1004"));
  EXPECT_FALSE(is_answer("\x02"));
  EXPECT_FALSE(is_answer(""));
  EXPECT_EQ(failed_answer(), std::string("\x02N"));
  EXPECT_TRUE(begins_with("\x02P1004xyz", "\x02P1004"));
  EXPECT_FALSE(begins_with("\x02P100", "\x02P1004"));
}

// Leading blanks are skipped and reading stops at the first character that doesn't fit. No digits
// gives 0, so a caller can't tell that from a written zero.
TEST(bonuscard_LeadingNumber, ReadsLikeTheLineNumbers) {
  EXPECT_EQ(leading_number("  "), 0);
  EXPECT_EQ(leading_number("05"), 5);
  EXPECT_EQ(leading_number(" 7x"), 7);
  EXPECT_EQ(leading_number("-3"), -3);
  EXPECT_EQ(leading_number("ab"), 0);
  EXPECT_EQ(leading_number(""), 0);
}

}  // namespace
}  // namespace velmo::card
