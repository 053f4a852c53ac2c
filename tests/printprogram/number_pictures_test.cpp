// The number setting's pictures in the title cells, and numbers printed
// through them.
#include <gtest/gtest.h>

#include "printprogram/number_setting.h"
#include "printprogram/number_text.h"

namespace pp = velmo::printprogram;

// Checks the two halves of printing a number: how the characters of a setting become the pictures
// in row 11 of the title cells, and how format_number prints a value through such a picture. The
// last test covers a value with more digits than its picture holds.
TEST(printprogram_numbers, PicturesByTheNumberSetting) {
  struct Case {
    // Character n sets the decimals of picture n, so 320 gives three, two and none. A digit above
    // a picture's limit gives no decimals rather than the limit: 333 keeps them in the first
    // picture alone, whereas 222 keeps two in all three. A missing character or a letter also
    // gives none.
    const char* setting;
    const char* p1;
    const char* p2;
    const char* p3;
  } cases[] = {
      {"320", "@Z 9,999,999.999", "@Z 999,999,999.99", "@Z 999,999,999,999"},
      {"000", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"},
      {"111", "@Z 9,999,999.9", "@Z 999,999,999.9", "@Z 999,999,999,999.9"},
      {"222", "@Z 9,999,999.99", "@Z 999,999,999.99", "@Z 999,999,999,999.99"},
      {"333", "@Z 9,999,999.999", "@Z 999,999,999", "@Z 999,999,999,999"},
      {"223", "@Z 9,999,999.99", "@Z 999,999,999.99", "@Z 999,999,999,999"},
      {"x9 ", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"},
      {"2", "@Z 9,999,999.99", "@Z 999,999,999", "@Z 999,999,999,999"},
      {"", "@Z 9,999,999", "@Z 999,999,999", "@Z 999,999,999,999"},
  };
  for (const Case& c : cases) {
    pp::TitleCells cells;
    pp::set_number_pictures(cells, c.setting);
    EXPECT_EQ(cells.cell(11, 1), QString(c.p1)) << c.setting;
    EXPECT_EQ(cells.cell(11, 2), QString(c.p2)) << c.setting;
    EXPECT_EQ(cells.cell(11, 3), QString(c.p3)) << c.setting;
    EXPECT_EQ(cells.cell(11, 4), QString()) << c.setting;
  }
}

TEST(printprogram_numbers, ValuesThroughThePictures) {
  // The double nearest 2.675 lies slightly below it, so rounding the exact binary value would give
  // 2.67; the expected text is 2.68. With @( a negative value is put in parentheses, and a
  // positive one is unchanged.
  struct Case {
    double value;
    const char* picture;
    const char* text;
  } cases[] = {
      {0, "@Z 9,999,999.999", ""},  // zero prints as blank
      {0, "@Z 999,999,999,999", ""},
      {1234567.891, "@Z 9,999,999.999", "1,234,567.891"},
      {40000, "@Z 999,999,999.99", "40,000.00"},
      {40000, "@Z 999,999,999,999", "40,000"},
      {0.5, "@Z 9,999,999.99", "0.50"},
      {2.675, "@Z 9,999,999.99", "2.68"},  // halves away from zero
      {999999999999.0, "@Z 999,999,999,999", "999,999,999,999"},
      {-5000, "@Z 999,999,999,999", "-5,000"},
      {-5000, "@(Z 999,999,999", "(5,000)"},
      {33, "@Z 999", "33"},
      {500000, "@(Z 999,999,999", "500,000"},
      {0, "", ""},
      {12, "", "12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pp::format_number(c.value, QString(c.picture)), QString(c.text)) << c.value << " " << c.picture;
}

TEST(printprogram_numbers, TooLargeForThePictureShowsStars) {
  // The value has eight digits and the picture has room for seven. A cut-off number would look
  // like a real amount, so no leading digit may remain.
  const QString text = pp::format_number(12345678, "@Z 9,999,999");
  EXPECT_FALSE(text.contains('1')) << text.toStdString();
  EXPECT_TRUE(text.contains('*')) << text.toStdString();
}
