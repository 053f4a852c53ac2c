// Korean text in the terminal's codes, and the Johab decoding back.
#include <gtest/gtest.h>

#include <QString>

#include <map>

#include "bonuscard/termcode.h"
#include "common/cp949.h"
#ifdef VELMO_HAVE_JOHAB
#include "bonuscard/johab.h"
#endif

namespace velmo::card {
namespace {

// A code table that knows only what it is given, like a partial `hancode`.
class MapTable final : public CodeTable {
 public:
  // Keys are the code-page bytes of one character, two for a Hangul syllable, so a test fills this
  // with the same bytes that it puts in the text.
  std::map<std::string, std::uint16_t> codes;
  // A missing key has to come back as nullopt. Looking it up with operator[] would insert the key
  // and answer 0, which a caller would take for a real code.
  std::optional<std::uint16_t> code_of(std::string_view c) override {
    const auto it = codes.find(std::string(c));
    if (it == codes.end()) return std::nullopt;
    return it->second;
  }
};

TEST(bonuscard_TerminalCodes, KnownCharactersAreReplacedOthersPassUnchanged) {
  MapTable t;
  const std::string ga = velmo::cp949::to_std(QStringLiteral("가"));
  const std::string na = velmo::cp949::to_std(QStringLiteral("나"));
  t.codes[ga] = 0x8861;
  // Seven bytes: "A " at 0 and 1, the known syllable at 2 and 3, "1" at 4, the unknown syllable at
  // 5 and 6. The offsets below rest on this layout, which holds because a replaced syllable also
  // takes two bytes.
  const std::string text = "A " + ga + "1" + na;
  const std::string out = to_terminal_codes(text, t);
  ASSERT_EQ(out.size(), text.size());
  EXPECT_EQ(out.substr(0, 2), "A ");
  // The 16-bit code 0x8861 goes out with its high byte first, so 0x88 comes before 0x61.
  EXPECT_EQ(out.substr(2, 2), std::string("\x88\x61"));
  EXPECT_EQ(out[4], '1');
  EXPECT_EQ(out.substr(5), na) << "a character missing from the table goes as its code-page bytes";
}

TEST(bonuscard_TerminalCodes, ATornLastByteIsPassedOn) {
  NoCodeTable none;
  // 0xB0 begins a two-byte character, but the text ends there. The byte has to come out as it is,
  // neither dropped nor paired with something past the end.
  EXPECT_EQ(to_terminal_codes(std::string("AB\xB0"), none), std::string("AB\xB0"));
}

TEST(bonuscard_TerminalCodes, CodeFieldIsSixteenBitsMostSignificantFirst) {
  // In groups of four the digits are 1000 1000 0110 0001, which is 8 8 6 1 in hexadecimal. The
  // next two cases set only the last and only the first digit, to pin down the bit order.
  EXPECT_EQ(parse_code_bits("1000100001100001"), 0x8861);
  EXPECT_EQ(parse_code_bits("0000000000000001"), 0x0001);
  EXPECT_EQ(parse_code_bits("1000000000000000"), 0x8000);
  // A damaged code (a blank-padded short one, other characters) is no code.
  EXPECT_FALSE(parse_code_bits("10101           "));
  EXPECT_FALSE(parse_code_bits("x000100001100001"));
  // Fifteen digits, one short. It is refused rather than filled up with a zero, which would give a
  // different character.
  EXPECT_FALSE(parse_code_bits("100010000110000"));
  EXPECT_FALSE(parse_code_bits(""));
}

#ifdef VELMO_HAVE_JOHAB
TEST(bonuscard_Johab, GivesTheTerminalCodes) {
  JohabCodeTable johab;
  ASSERT_TRUE(johab.available());
  EXPECT_EQ(johab.code_of(velmo::cp949::to_std(QStringLiteral("가"))), 0x8861);
  EXPECT_EQ(johab.code_of(velmo::cp949::to_std(QStringLiteral("힣"))), 0xD3BD);
  // Two ASCII letters have the length of one syllable but are two characters, so length alone must
  // not be taken for a match.
  EXPECT_FALSE(johab.code_of("AB"));
  EXPECT_FALSE(johab.code_of("A"));
}

TEST(bonuscard_Johab, EverySyllableGoesToTheTerminalAndBackUnchanged) {
  JohabCodeTable johab;
  ASSERT_TRUE(johab.available());
  QString all;
  // U+AC00 to U+D7A3 are the 11,172 modern Hangul syllables. The end lies well below 0xFFFF, so
  // the char16_t counter doesn't wrap.
  for (char16_t c = 0xAC00; c <= 0xD7A3; ++c) all += QChar(c);
  const std::string cp949 = velmo::cp949::to_std(all);
  // Two bytes for each syllable, 22,344 in all. A syllable that the code page replaced by a
  // one-byte "?" would make the text shorter and show up here, before the terminal codes are
  // tried.
  ASSERT_EQ(cp949.size(), size_t(2 * all.size()));
  const std::string codes = to_terminal_codes(cp949, johab);
  // Equal sizes would also result if syllables had passed through unconverted, so the decoding
  // back on the next line is the stronger check.
  EXPECT_EQ(codes.size(), cp949.size());
  EXPECT_EQ(QString::fromStdString(johab_to_utf8(codes)), all);
}

TEST(bonuscard_Johab, PrintedTextDecodesWithAsciiKeptAndJunkMarked) {
  JohabCodeTable johab;
  const std::string header = velmo::cp949::to_std(QStringLiteral("  ___일자____적요____보너스"));
  EXPECT_EQ(QString::fromStdString(johab_to_utf8(to_terminal_codes(header, johab))),
            QStringLiteral("  ___일자____적요____보너스"));
  // The control byte 0x1E comes back as U+FFFD, which is EF BF BD in UTF-8. The literals are split
  // before "B" because B is a hexadecimal digit and would otherwise be read as part of the escape.
  EXPECT_EQ(johab_to_utf8(std::string("A\x1E" "B")), "A\xEF\xBF\xBD" "B");
  const auto split = split_printed(std::string("A\x88\x61" "B"));
  // The pieces are "A", the two-byte code and "B". The middle one takes two columns on paper, as
  // many as it has bytes.
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1].columns, 2);
}
#endif

}  // namespace
}  // namespace velmo::card
