// Stored forms of values and the header of new tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "xbase/dbf.h"
#include "xbase/table.h"
#include "store_test_util.h"

using namespace storetest;

namespace {

// The width counts every character, sign and decimal point included. So -9.99 fills N5.2 exactly,
// while -10 would need the six characters of "-10.00" and gets nullptr.
struct NumberCase {
  double value;
  int width, decimals;
  const char* stored;  // nullptr: does not fit
};

TEST(store_values, NumbersAreRightAlignedRoundedHalfAwayAndNeverCut) {
  // 1.005 and 2.675 lie just below those decimals as doubles (1.00499...), yet must store as 1.01
  // and 2.68, so rounding a value by its exact binary digits would fail here. -0.004 rounds to
  // zero and loses its sign. Whether a number fits is decided after rounding: 999.5 becomes 1000,
  // which fits four columns but not three, and 99.995 becomes 100.00, one too many for five.
  const NumberCase cases[] = {
      {-500, 7, 0, "   -500"},   {0, 2, 0, " 0"},          {-0.01, 9, 2, "    -0.01"},
      {2.5, 3, 0, "  3"},        {-2.5, 3, 0, " -3"},       {0.125, 5, 2, " 0.13"},
      {1.005, 5, 2, " 1.01"},    {2.675, 5, 2, " 2.68"},    {-0.004, 5, 2, " 0.00"},
      {9999999, 7, 0, "9999999"}, {-999999, 7, 0, "-999999"}, {99.99, 5, 2, "99.99"},
      {-9.99, 5, 2, "-9.99"},    {999.5, 4, 0, "1000"},
      {12345678, 7, 0, nullptr}, {-1000000, 7, 0, nullptr}, {-10, 5, 2, nullptr},
      {99.995, 5, 2, nullptr},   {999.5, 3, 0, nullptr},
  };
  for (const NumberCase& c : cases) {
    auto r = xbase::dbf::format_number(c.value, c.width, c.decimals);
    SCOPED_TRACE(std::to_string(c.value) + " in N" + std::to_string(c.width) + "." + std::to_string(c.decimals));
    if (c.stored) {
      ASSERT_TRUE(r.ok()) << r.status().to_string();
      EXPECT_EQ(*r, c.stored);
    } else {
      ASSERT_FALSE(r.ok()) << "stored as '" << *r << "'";
      EXPECT_EQ(r.status().code(), xbase::Code::invalid_argument);
    }
  }
}

TEST(store_values, StoredNumbersReadBack) {
  EXPECT_EQ(xbase::dbf::parse_number("   -500"), -500);
  // An all-blank field counts as zero, not as an error.
  EXPECT_EQ(xbase::dbf::parse_number("       "), 0);
  EXPECT_DOUBLE_EQ(xbase::dbf::parse_number("    -0.01"), -0.01);
  double v = 1;
  // Unlike parse_number, which takes the leading number and ignores the rest, read_number reports
  // failure when anything but blanks is left over or no digit is found.
  EXPECT_FALSE(xbase::dbf::read_number("12a", &v));
  EXPECT_FALSE(xbase::dbf::read_number("-", &v));
  EXPECT_TRUE(xbase::dbf::read_number(" 1e3 ", &v));
  EXPECT_EQ(v, 1000);
}

// Numbers are read without strtod where their form allows: the value must
// be strtod's to the last bit, for every width and number of decimals the
// store writes, and odd forms still read as VAL() reads them.
TEST(store_values, StoredNumbersReadAsStrtodReadsThem) {
  // The fixed seed makes every run try the same numbers, so a failure can be repeated.
  std::mt19937_64 rng(5);
  for (int i = 0; i < 200000; ++i) {
    int width = 1 + int(rng() % 20), decimals = int(rng() % 16);
    // Decimals need two more columns, for the point and one digit before it. Width 5 allows at
    // most 3; widths 1 and 2 always end up with none.
    if (decimals > width - 2) decimals = 0;
    // A whole number from -1000000000 to 1000000000 is divided by a power of ten up to 10^9, so
    // 123456789 with power 4 gives 12345.6789.
    double v = double(int64_t(rng() % 2000000001) - 1000000000) / std::pow(10.0, double(rng() % 10));
    auto stored = xbase::dbf::format_number(v, width, decimals);
    // Numbers too wide for the drawn field are skipped, since they have no stored form to read
    // back.
    if (!stored.ok()) continue;
    const double want = std::strtod(stored->c_str(), nullptr);
    const double got = xbase::dbf::parse_number(*stored);
    // Comparing bytes also tells -0.0 from 0.0, which == would take as equal.
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "'" << *stored << "'";
  }
  struct Odd {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number, so "1.2.3" gives 1.2 and
  // " 1 2" gives 1. The 19-digit number is beyond the 2^53 up to which a double holds every whole
  // number, so it has to be rounded as the compiler rounds the literal.
  for (const Odd& o : std::vector<Odd>{{" 12.5*", 12.5}, {"+7", 7}, {"1.2.3", 1.2}, {" -", 0}, {" 1 2", 1},
                                       {"1234567890123456789", 1234567890123456789.0}, {"-0.0", 0}})
    EXPECT_EQ(xbase::dbf::parse_number(o.text), o.value) << o.text;
}

TEST(store_values, JulianDaysRoundTrip) {
  // Day numbers are consecutive: 20000229 is 59 days after 20000101 (31 + 28), hence 2451604
  // below. Blank and impossible dates give 0; 2100 is no leap year because it divides by 100 but
  // not by 400.
  EXPECT_EQ(xbase::dbf::julian_day("20000101"), 2451545);
  EXPECT_EQ(xbase::dbf::julian_day("        "), 0);
  EXPECT_EQ(xbase::dbf::julian_day("20001301"), 0);
  EXPECT_EQ(xbase::dbf::julian_day("20230229"), 0);
  EXPECT_EQ(xbase::dbf::julian_day("21000229"), 0);
  EXPECT_EQ(xbase::dbf::julian_day("20000229"), 2451604);
  EXPECT_EQ(xbase::dbf::julian_day("20240431"), 0);
  for (const char* d : {"19991231", "20000229", "20240131", "20261222", "00010101"})
    EXPECT_EQ(xbase::dbf::date_of_julian(xbase::dbf::julian_day(d)), d);
}

// The comparison is not symmetric: only the length of the right-hand text counts, so an empty one
// matches "abc", and swapping the arguments of the first case turns true into false.
TEST(store_values, TextEqualityReachesAsFarAsTheRightHandText) {
  EXPECT_TRUE(xbase::text_equal("000001000002", "000001"));
  EXPECT_TRUE(xbase::text_equal("abc", ""));
  EXPECT_TRUE(xbase::text_equal("abc", "abc"));
  EXPECT_FALSE(xbase::text_equal("000001", "000001000002"));
  EXPECT_FALSE(xbase::text_equal("abd", "abc"));
}

TEST(store_values, BadFieldListsAreRefusedBeforeAnyFileIsWritten) {
  Scratch s;
  struct Case {
    std::vector<xbase::FieldSpec> fields;
  };
  // Some limits come from the layout: "toolongname" has 11 characters, which leaves no room for
  // the closing zero in the 11-byte name slot, and N4.3 lacks the fifth column that "0.000" needs.
  // Names differing only in case count as duplicates.
  const Case bad[] = {
      {{}},
      {{{"name", 'X', 10, 0}}},
      {{{"name", 'C', 0, 0}}},
      {{{"name", 'C', 255, 0}}},
      {{{"toolongname", 'C', 5, 0}}},
      {{{"a", 'C', 5, 0}, {"A", 'N', 5, 0}}},
      {{{"n", 'N', 21, 0}}},
      {{{"n", 'N', 4, 3}}},
      {{{"1st", 'C', 5, 0}}},
      {{{"w", 'W', 4, 0}}},
      {{{"v", 'V', 255, 0}}},
  };
  for (const Case& c : bad) {
    xbase::Status st = xbase::create_table(s.path("bad"), c.fields);
    EXPECT_EQ(st.code(), xbase::Code::invalid_argument) << st.to_string();
    EXPECT_FALSE(fs::exists(s.path("bad.dbf")));
  }
}

TEST(store_values, NewTablesAreFreeVfpTablesOfCodePage949) {
  Scratch s;
  XB_OK(xbase::create_table(s.path("worker"),
                         {{"code1", 'c', 7, 0}, {"payrate", 'N', 6, 0}, {"memo", 'm', 0, 0}},
                         {{"code1", "code1"}}));
  std::string h = read_file(s.path("worker.dbf"));
  // Guards the fixed offsets read below; a shorter file ends the test here.
  ASSERT_GE(h.size(), 32u + 3 * 32 + 1 + 263);
  EXPECT_EQ(uint8_t(h[0]), 0x30);
  EXPECT_EQ(uint8_t(h[28]), 0x03);  // structural index and memo
  EXPECT_EQ(uint8_t(h[29]), 0x79);
  // Low byte first, as in the record length below. Three fields give 32 + 96 + 1 + 263 = 392.
  uint16_t header_length = uint16_t(uint8_t(h[8]) | (uint8_t(h[9]) << 8));
  EXPECT_EQ(header_length, 32 + 3 * 32 + 1 + 263);
  // The leading 1 is the deletion mark in front of each record; it is also why the first field
  // starts at offset 1.
  EXPECT_EQ(uint8_t(h[10]) | (uint8_t(h[11]) << 8), 1 + 7 + 6 + 4);
  EXPECT_EQ(h.substr(32, 11), std::string("CODE1\0\0\0\0\0\0", 11));
  EXPECT_EQ(h[32 + 11], 'C');
  EXPECT_EQ(uint8_t(h[32 + 12]), 1);  // offset in the record
  EXPECT_EQ(h.substr(96, 11), std::string("MEMO\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(h[96 + 11], 'M');
  // The memo field was asked for with width 0 but is stored as 4, the size of its block number.
  EXPECT_EQ(uint8_t(h[96 + 16]), 4);
  EXPECT_EQ(uint8_t(h[128]), 0x0D);
  // These bytes would name the database owning the table; zeros mark it as free.
  EXPECT_EQ(h.substr(129, 263), std::string(263, '\0'));
  EXPECT_EQ(h.size(), size_t(header_length) + 1);  // and the end mark
  EXPECT_EQ(uint8_t(h.back()), 0x1A);

  std::string memo = read_file(s.path("worker.fpt"));
  ASSERT_EQ(memo.size(), 512u);
  // The memo header is high byte first, unlike the table's. Block 8 times 64 bytes is 512, so the
  // first memo goes right behind the header.
  EXPECT_EQ(memo.substr(0, 8), std::string("\0\0\0\x08\0\0\0\x40", 8));  // next free 8, blocks of 64

  // Without tags nor memo fields: no index flag, no memo flag.
  XB_OK(xbase::create_table(s.path("plain"), {{"a", 'C', 1, 0}}));
  EXPECT_EQ(uint8_t(read_file(s.path("plain.dbf"))[28]), 0x00);
  EXPECT_FALSE(fs::exists(s.path("plain.cdx")));
}

}  // namespace
