// CP949 widths, trims, case folding and the "as far as the right-hand text
// reaches" comparison.
#include <gtest/gtest.h>

#include "print_qt.h"

#include <string>

#include "common/cp949.h"

namespace {

using velmo::cp949::decode;
using velmo::cp949::encode;

// Turns a literal into its CP949 bytes, so the tests below count bytes and not characters: a
// Hangul syllable is one QChar but two bytes here.
std::string bytes(const QString& s) { return velmo::cp949::to_std(s); }

TEST(common_ByteWidth, FiveSyllablesFillTenBytesAndASixthIsLeftOutWhole) {
  const std::string six = bytes(QStringLiteral("가나다라마바"));
  ASSERT_EQ(six.size(), 12u);
  // The limit and the result are both byte counts. Five syllables end at byte 10; the sixth would
  // need bytes 11 and 12, so a limit of 11 still gives 10.
  EXPECT_EQ(velmo::cp949::fit(six, 10), 10);
  EXPECT_EQ(velmo::cp949::fit(six, 11), 10);  // half of 바 is never kept
  EXPECT_EQ(velmo::cp949::cut(six, 11), bytes(QStringLiteral("가나다라마")));
  // Unlike cut(), field() fills the width it was given: 10 bytes of text and one blank make 11.
  EXPECT_EQ(velmo::cp949::field(QStringLiteral("가나다라마바"), 11), bytes(QStringLiteral("가나다라마")) + " ");
  EXPECT_EQ(velmo::cp949::fit_text(QStringLiteral("가나다라마바"), 11), QStringLiteral("가나다라마"));
  // The limit stays in bytes even where text goes in and comes out: "a" and 가 take 3 bytes, and 나
  // would end at byte 5, past the limit of 4.
  EXPECT_EQ(velmo::cp949::fit_text(QStringLiteral("a가나"), 4), QStringLiteral("a가"));
  EXPECT_EQ(velmo::cp949::width(QStringLiteral("a가나")), 5);
}

TEST(common_ByteWidth, ExtendedSyllablesUseTheWindowsCodePage) {
  // 똠 lies outside the 2,350 syllables of the base set; only the Windows
  // code page holds it, as 8C 63.
  EXPECT_EQ(encode(QStringLiteral("똠")), QByteArray("\x8C\x63"));
  EXPECT_EQ(decode(QByteArray("\x8C\x63")), QStringLiteral("똠"));
  // The trail byte 63 is also the letter "c", so a cut has to walk from the start in whole
  // characters. Here 5 bytes hold two syllables, 4 bytes in all.
  EXPECT_EQ(velmo::cp949::fit(bytes(QStringLiteral("똠방각하")), 5), 4);
}

TEST(common_CaseFold, OnlySingleByteLettersFold) {
  EXPECT_TRUE(velmo::cp949::equal_ignoring_case("ThisShop", "THISSHOP"));
  EXPECT_FALSE(velmo::cp949::equal_ignoring_case("ThisShop", "ThisShopX"));
  // 8C 63 is 똠; 8C 43 is another syllable. Folding the second byte ('c')
  // would make them one.
  const std::string ttom("\x8C\x63"), other("\x8C\x43");
  // Checks the premise first: if both byte pairs decoded to the same text, the comparison below
  // would prove nothing.
  EXPECT_NE(decode(QByteArray::fromStdString(ttom)), decode(QByteArray::fromStdString(other)));
  EXPECT_FALSE(velmo::cp949::equal_ignoring_case(ttom, other));
  // The literal is split before "cd" because a hex escape takes in every hex digit that follows
  // it.
  EXPECT_EQ(velmo::cp949::fold_case("ab\x8C\x63" "cd"), "AB\x8C\x63" "CD");
}

TEST(common_Trim, OnlyTheBlankIsTrimmed) {
  EXPECT_EQ(velmo::rtrim(std::string_view("ab  ")), "ab");
  EXPECT_EQ(velmo::ltrim(std::string_view("  ab ")), "ab ");
  EXPECT_EQ(velmo::alltrim(std::string_view("   ")), "");
  EXPECT_EQ(velmo::alltrim(std::string_view("\tab\t")), "\tab\t");
  EXPECT_EQ(velmo::alltrim(QStringLiteral("  홍길동  ")), QStringLiteral("홍길동"));
  // The full-width blank is text, not padding.
  EXPECT_EQ(velmo::rtrim(QStringLiteral("가\u3000 ")), QStringLiteral("가\u3000"));
}

struct EqualCase {
  const char* left;
  const char* right;
  bool equal;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside EqualCase.
void PrintTo(const EqualCase& c, std::ostream* os) { *os << '"' << c.left << "\" vs \"" << c.right << '"'; }

class common_TextEqual : public ::testing::TestWithParam<EqualCase> {};

// Each case runs through both overloads, QString and CP949 bytes, which have to agree.
TEST_P(common_TextEqual, ComparesAsFarAsTheRightHandTextReaches) {
  const EqualCase& c = GetParam();
  const QString l = QString::fromUtf8(c.left), r = QString::fromUtf8(c.right);
  EXPECT_EQ(velmo::text_equal(l, r), c.equal);
  EXPECT_EQ(velmo::text_equal(bytes(l), bytes(r)), c.equal);
}

// The order of the two texts matters: "settle2" equals "settle", but not the other way round. An
// empty right-hand text equals anything, a short left-hand text is not padded with blanks, and
// letter case counts.
INSTANTIATE_TEST_SUITE_P(Cases, common_TextEqual,
                         ::testing::Values(EqualCase{"settle2", "settle", true}, EqualCase{"settle", "settle2", false},
                                           EqualCase{"abc", "", true}, EqualCase{"", "", true},
                                           EqualCase{"", "a", false}, EqualCase{"abc ", "abc", true},
                                           EqualCase{"abc", "abc ", false}, EqualCase{"홍길동", "홍길", true},
                                           EqualCase{"홍길", "홍길동", false}, EqualCase{"Abc", "a", false}));

}  // namespace
