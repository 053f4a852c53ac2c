// The platform's Johab converter (iconv "JOHAB", or code page 1361 on
// Windows) against the shipped hancode table of the program folder: every
// row's code is the converter's code for its character, and the codes of the
// table's syllables decode to all 11,172 Hangul syllables, each exactly once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bonuscard/johab.h"
#include "bonuscard/termcode.h"
#include "xbase/table.h"

namespace {

using velmo::card::JohabCodeTable;

// UTF-8 of one Hangul syllable (three bytes) back to its code point.
char32_t syllable_of(const std::string& u) {
  if (u.size() != 3) return 0;
  const auto b = [&](size_t i) { return char32_t(static_cast<unsigned char>(u[i])); };
  const char32_t c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return c >= 0xAC00 && c <= 0xD7A3 ? c : 0;
}

TEST(card_Johab, TheConverterGivesEveryCodeOfTheShippedTable) {
  JohabCodeTable johab;
  ASSERT_TRUE(johab.available());
  auto table = xbase::open_table(HANCODE_DBF, {xbase::Share::shared, true});
  ASSERT_TRUE(table.ok()) << table.status().to_string();
  xbase::Cursor c(*table);
  ASSERT_TRUE(c.first().ok());
  std::set<char32_t> syllables;
  long rows = 0;
  while (!c.eof()) {
    ++rows;
    const std::string han = c.text("han");
    const auto code = velmo::card::parse_code_bits(c.text("code"));
    ASSERT_TRUE(code) << "row " << c.recno();
    ASSERT_EQ(johab.code_of(han), code) << "row " << c.recno();
    const std::string printed{char(*code >> 8), char(*code & 0xFF)};
    const std::string utf8 = velmo::card::johab_to_utf8(printed);
    if (const char32_t s = syllable_of(utf8)) {
      EXPECT_TRUE(syllables.insert(s).second) << "U+" << std::hex << unsigned(s) << " twice";
    } else {
      EXPECT_EQ(utf8.size(), 3u) << "row " << c.recno() << " decodes to " << utf8;  // a Hangul letter
    }
    ASSERT_TRUE(c.next().ok());
  }
  EXPECT_EQ(syllables.size(), 11172u);
  EXPECT_GT(rows, 11172);  // the letters come first
}

TEST(card_Johab, WhatTheConverterRefuses) {
  JohabCodeTable johab;
  ASSERT_TRUE(johab.available());
  EXPECT_FALSE(johab.code_of("AB"));        // not a double-byte character
  EXPECT_FALSE(johab.code_of("\xB0"));      // half of one
  EXPECT_FALSE(johab.code_of("\xB0\xA1\xB0"));
  // Printed bytes that are no Johab character, and control bytes, show as U+FFFD.
  EXPECT_EQ(velmo::card::johab_to_utf8("A\x1E" "B\x88\x61"), "A\xEF\xBF\xBD" "B\xEA\xB0\x80");
}

}  // namespace
