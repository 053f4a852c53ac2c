// Numeric reading, rounding, amounts and number pictures.
#include <gtest/gtest.h>

#include "print_qt.h"

#include <cmath>

#include "common/cp949.h"
#include "common/numbers.h"

namespace {

// The text is UTF-8; the test converts it to the form that each overload takes.
struct ValCase {
  const char* text;
  double value;
};

void PrintTo(const ValCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class common_Val : public ::testing::TestWithParam<ValCase> {};

// Each case is read twice, as a QString and as code-page bytes, so that a value typed in a box and
// one stored in a table give the same number.
TEST_P(common_Val, ReadsTheLeadingNumberElseZero) {
  const ValCase& c = GetParam();
  EXPECT_DOUBLE_EQ(velmo::val(QString::fromUtf8(c.text)), c.value) << c.text;
  EXPECT_DOUBLE_EQ(velmo::val(velmo::cp949::encode(QString::fromUtf8(c.text))), c.value) << c.text;
}

// Reading stops at the first character that can't continue the number, so "1,234" gives 1 and
// "1.2.3" gives 1.2. An exponent isn't read: "1e3" is 1. A sign must touch its digits, so "- 5" is
// 0. Blanks and tabs in front are skipped.
INSTANTIATE_TEST_SUITE_P(Cases, common_Val,
                         ::testing::Values(ValCase{"123", 123}, ValCase{"  -3.5x", -3.5}, ValCase{"abc", 0},
                                           ValCase{"", 0}, ValCase{"-", 0}, ValCase{".", 0},
                                           ValCase{"1,234", 1}, ValCase{"+7", 7}, ValCase{"12.", 12},
                                           ValCase{".5", 0.5}, ValCase{"1.2.3", 1.2}, ValCase{"\t42", 42},
                                           ValCase{"1e3", 1}, ValCase{"12 34", 12}, ValCase{"- 5", 0},
                                           ValCase{"12가", 12}, ValCase{"가12", 0}, ValCase{"007", 7}));

struct RoundCase {
  double value;
  int decimals;
  double rounded;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " at " << c.decimals; }

class common_Round : public ::testing::TestWithParam<RoundCase> {};

TEST_P(common_Round, HalvesGoAwayFromZero) {
  const RoundCase& c = GetParam();
  const double r = velmo::round_half_away(c.value, c.decimals);
  EXPECT_DOUBLE_EQ(r, c.rounded) << c.value << " at " << c.decimals;
  // Rounding -0.4 to no decimals can give a zero with its sign bit set. That compares equal to 0,
  // so the check above wouldn't notice, but it would print as "-0".
  EXPECT_FALSE(r == 0 && std::signbit(r)) << "negative zero";
}

// 0.125 is exact in binary, but 1.005 is held slightly too small, and times 100 it gives
// 100.49999999999999. Simple rounding would make 1.00 of it where 1.01 is expected.
INSTANTIATE_TEST_SUITE_P(Cases, common_Round,
                         ::testing::Values(RoundCase{2.5, 0, 3}, RoundCase{-2.5, 0, -3}, RoundCase{3.5, 0, 4},
                                           RoundCase{2.4999, 0, 2}, RoundCase{-0.4, 0, 0},
                                           RoundCase{1234.5, 0, 1235}, RoundCase{2.675, 2, 2.68},
                                           RoundCase{-2.675, 2, -2.68}, RoundCase{1.005, 2, 1.01},
                                           RoundCase{0.125, 2, 0.13}, RoundCase{1.0005, 3, 1.001},
                                           RoundCase{1234567.5, 0, 1234568}));

TEST(common_Amount, ThousandsSeparatorsAndBlankForZero) {
  EXPECT_EQ(velmo::amount_text(0), QString());
  // The value is rounded first and tested for zero afterwards, so an amount that would read "0" is
  // blank as well.
  EXPECT_EQ(velmo::amount_text(0.4), QString());  // shows as 0
  EXPECT_EQ(velmo::amount_text(999), QStringLiteral("999"));
  EXPECT_EQ(velmo::amount_text(1000), QStringLiteral("1,000"));
  EXPECT_EQ(velmo::amount_text(1234567), QStringLiteral("1,234,567"));
  EXPECT_EQ(velmo::amount_text(-3000), QStringLiteral("-3,000"));
  // Six digits fill two whole groups, and no separator may appear between the sign and the first
  // of them.
  EXPECT_EQ(velmo::amount_text(-999999), QStringLiteral("-999,999"));
  EXPECT_EQ(velmo::amount_text(1234.5), QStringLiteral("1,235"));
  // The second argument sets the decimals, filled up with zeros. Without it the amount is rounded
  // to a whole number, as in the line above.
  EXPECT_EQ(velmo::amount_text(1234.5, 2), QStringLiteral("1,234.50"));
}

struct PictureCase {
  const char* picture;
  double value;
  const char* shown;
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << '"' << c.picture << "\" with " << c.value; }

class common_Picture : public ::testing::TestWithParam<PictureCase> {};

// The whole text is compared, blanks included, because the width is part of what a picture
// promises.
TEST_P(common_Picture, Formats) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(velmo::format_picture(c.value, c.picture), QString::fromUtf8(c.shown))
      << c.picture << " with " << c.value;
}

// The width follows the template: 9,999,999 gives nine characters and ".99" three more. For
// -123456 the digits and their separator take eight places with the sign, so it fits; -1234567
// would need ten characters and gives asterisks. With "(" the result is one wider: a negative
// value is put in brackets, and a positive one has a blank where ")" would stand. "@Z" alone has
// no template and so no fixed width.
INSTANTIATE_TEST_SUITE_P(
    Cases, common_Picture,
    ::testing::Values(
        PictureCase{"@Z 9,999,999", 0, "         "},          // zero: blanks of the full width
        PictureCase{"@Z 9,999,999", 1234567, "1,234,567"},
        PictureCase{"@Z 9,999,999", 1234, "    1,234"},       // separators only between digits
        PictureCase{"@Z 9,999,999", 5, "        5"},
        PictureCase{"@Z 9,999,999", 12345678, "*,***,***"},   // does not fit
        PictureCase{"@Z 9,999,999", -1234, "   -1,234"},
        PictureCase{"@Z 9,999,999", -123456, " -123,456"},    // the sign takes a separator's place
        PictureCase{"@Z 9,999,999", -1234567, "*,***,***"},   // no room for the sign
        PictureCase{"@Z 9,999,999", 0.4, "         "},        // shows as zero
        PictureCase{"@Z 9,999,999", 1234.5, "    1,235"},     // rounded half away from zero
        PictureCase{"@Z 9,999,999.99", 1234.5, "    1,234.50"},
        PictureCase{"@Z 9,999,999.99", 0.5, "        0.50"},  // "0" before the point
        PictureCase{"@Z 9,999,999.99", 0.004, "            "},
        PictureCase{"@Z 9,999,999.99", -0.004, "            "},  // no "-0.00"
        PictureCase{"9,999,999.99", 0, "        0.00"},       // without Z zero shows
        PictureCase{"@Z 9,999,999.999", 1.0005, "        1.001"},
        PictureCase{"@Z 999,999,999,999", 123456789012, "123,456,789,012"},
        PictureCase{"@(Z 999,999,999", 500000, "    500,000 "},  // one wider, for ")"
        PictureCase{"@(Z 999,999,999", -500000, "   (500,000)"},
        PictureCase{"@(Z 999,999,999", 0, "            "},
        PictureCase{"999", -12, "-12"},
        PictureCase{"999", -123, "***"},
        PictureCase{"99999", 1234, " 1234"},                  // no separator in the template
        PictureCase{"@B 9,999", 12, "12   "},                 // moved left
        PictureCase{".99", 0.5, ".50"},
        PictureCase{"@Z", 0, ""},
        PictureCase{"@Z", 12.5, "12.5"}));

// The setting has one character for each of three pictures, and the fields after it are the
// expected pictures in the same order.
struct PicturesCase {
  const char* setting;
  const char* first;
  const char* second;
  const char* third;
};

void PrintTo(const PicturesCase& c, std::ostream* os) { *os << '"' << c.setting << '"'; }

class common_NumberPictures : public ::testing::TestWithParam<PicturesCase> {};

// The position of a digit chooses the picture and its value the number of decimals. The digits
// before the point are fixed at 7, 9 and 12.
TEST_P(common_NumberPictures, OnePicturePerDigit) {
  const PicturesCase& c = GetParam();
  const auto p = velmo::number_pictures(std::string_view(c.setting));
  EXPECT_EQ(p[0], QString::fromLatin1(c.first)) << c.setting;
  EXPECT_EQ(p[1], QString::fromLatin1(c.second)) << c.setting;
  EXPECT_EQ(p[2], QString::fromLatin1(c.third)) << c.setting;
}

// Three decimals exist only for the first picture, so in "333" the other two fall back to none,
// while 1 and 2 work in all three places. Letters, a 9, a blank and places missing from a short or
// empty setting also mean no decimals.
INSTANTIATE_TEST_SUITE_P(
    Cases, common_NumberPictures,
    ::testing::Values(
        PicturesCase{"320", "@Z 9,999,999.999", "@Z 999,999,999.99", "@Z 999,999,999,999"},  // the default
        PicturesCase{"000", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"},
        PicturesCase{"111", "@Z 9,999,999.9", "@Z 999,999,999.9", "@Z 999,999,999,999.9"},
        PicturesCase{"222", "@Z 9,999,999.99", "@Z 999,999,999.99", "@Z 999,999,999,999.99"},
        PicturesCase{"333", "@Z 9,999,999.999", "@Z 999,999,999", "@Z 999,999,999,999"},
        PicturesCase{"123", "@Z 9,999,999.9", "@Z 999,999,999.99", "@Z 999,999,999,999"},  // third "3": none
        PicturesCase{"x9 ", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"},
        PicturesCase{"2", "@Z 9,999,999.99", "@Z 999,999,999", "@Z 999,999,999,999"},
        PicturesCase{"", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"}));

// Joins the two halves: the pictures made from the default setting go straight into
// format_picture().
TEST(common_NumberPictures, DefaultPicturesFormatAsTheReportsShow) {
  const auto p = velmo::number_pictures(velmo::kDefaultNumberSetting);
  // Three decimals round .5678 up to .568, and four blanks fill the text to the 13 characters of
  // 9,999,999.999.
  EXPECT_EQ(velmo::format_picture(1234.5678, p[0]), QStringLiteral("    1,234.568"));
  EXPECT_EQ(velmo::format_picture(1234567.891, p[1]), QStringLiteral("  1,234,567.89"));
  // Twelve digits and three separators make 15, so a zero is blank over that whole width.
  EXPECT_EQ(velmo::format_picture(0, p[2]), QString(15, u' '));
}

}  // namespace
