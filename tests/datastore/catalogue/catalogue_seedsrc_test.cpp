// The readers of the seed sources: what they make of good rows, and that a
// faulty source is refused with its line instead of being cut or passed over.
#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "common/cp949.h"
#include "seedsrc.h"

using namespace velmo;
using seedgen::Seed;

namespace {

// Seed text is held in CP949, so expected values are converted from this source's UTF-8 before
// they are compared. A Hangul syllable takes two bytes there: 여성커트 becomes 8 bytes, not the 12 it
// has in UTF-8.
std::string cp(const char* utf8) { return cp949::to_std(QString::fromUtf8(utf8)); }

// True when some problem mentions the line and the words.
bool has_problem(const Seed& s, int line, const std::string& words) {
  const std::string at = ":" + std::to_string(line) + ":";
  // Line and words must stand in the same message. A complaint with the right words at another
  // line, or another complaint at the right line, does not count.
  for (const auto& p : s.problems)
    if (p.find(at) != std::string::npos && p.find(words) != std::string::npos) return true;
  return false;
}

// Streamed into assertions, so that a failure shows the reader's own reasons.
std::string dump(const Seed& s) {
  std::string all;
  for (const auto& p : s.problems) all += p + "\n";
  return all;
}

}  // namespace

// A zero means that the level is absent, and the levels present choose the layout of the seven
// places. A province alone takes 4 places and 3 blanks; with a district it is 2, 4 and one blank;
// with a town 2, 2 and 3. So 9/31/0 gives " 9", "  31", " ", and 17/2/999 gives "17", " 2", "999".
TEST(CatalogueSeedId, RightAlignedInItsPlaces) {
  struct Case {
    int a, b, c;
    const char* id;
  };
  const Case cases[] = {
      {1, 0, 0, "   1   "}, {17, 0, 0, "  17   "}, {20, 0, 0, "  20   "}, {1, 3, 0, " 1   3 "},
      {9, 31, 0, " 9  31 "}, {12, 40, 0, "12  40 "}, {1, 1, 1, " 1 1  1"}, {9, 1, 5, " 9 1  5"},
      {17, 2, 999, "17 2999"}, {3, 12, 45, " 312 45"},
  };
  for (const auto& c : cases) {
    const std::string id = seedgen::posddds_id(c.a, c.b, c.c);
    EXPECT_EQ(id, c.id) << c.a << "/" << c.b << "/" << c.c;
    // Seven is the width of the id field in posddds; a longer id would not fit it.
    EXPECT_EQ(id.size(), 7u);
  }
  // The address build seeks a province by its number right-aligned in 4, a
  // district by the province in 2 and the district in 4, the towns by both
  // in 2: the ids must begin with exactly these keys.
  EXPECT_EQ(seedgen::posddds_id(4, 0, 0).substr(0, 4), "   4");
  EXPECT_EQ(seedgen::posddds_id(4, 7, 0).substr(0, 6), " 4   7");
  EXPECT_EQ(seedgen::posddds_id(4, 7, 3).substr(0, 4), " 4 7");
}

// A stored pattern has ten bytes in the form yyyy.mm.dd, with the parts that are not fixed left
// blank. A weekday takes the day's place as one Hangul syllable, whose two CP949 bytes keep the
// length at ten. An empty schedule and 수시 both give ten blanks, without the dots.
TEST(CatalogueSeedSchedule, ReadableFormsBecomeStoredPatterns) {
  struct Case {
    const char* readable;
    std::string ymd;
  };
  const Case good[] = {
      {"", "          "},
      {"수시", "          "},
      {"매년 03.15", "    .03.15"},
      {"매년 02.29", "    .02.29"},
      {"매월 25", "    .  .25"},
      {"매월 31", "    .  .31"},
      {"매주 월", "    .  ." + cp("월")},
      {"매주 일", "    .  ." + cp("일")},
      {"2024.01.25", "2024.01.25"},
      {"2024.02.29", "2024.02.29"},
  };
  for (const auto& c : good) {
    std::string ymd, why;
    // Fatal on refusal, because ymd has a meaning only when the form was accepted.
    ASSERT_TRUE(seedgen::schedule_ymd(c.readable, &ymd, &why)) << c.readable << ": " << why;
    EXPECT_EQ(ymd, c.ymd) << c.readable;
    EXPECT_EQ(ymd.size(), 10u) << c.readable;
  }
  // Months and days need two digits, a weekday is a single syllable, and a day must exist in its
  // month: April has no 31st, and 2023 no 29 February. The yearly 02.29 is accepted above because
  // it names no year that could rule it out.
  for (const char* bad : {"매년 13.01", "매년 04.31", "매년 3.15", "매월 32", "매월 00", "매월 5", "매주 월요일",
                          "매주 X", "2023.02.29", "2024.13.01", "yearly 03.15", "03.15"}) {
    std::string ymd, why;
    EXPECT_FALSE(seedgen::schedule_ymd(bad, &ymd, &why)) << bad;
    // A refusal must also give its reason, or a problem report would have nothing to say.
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(CatalogueSeedText, OnlyWhatCodePage949Holds) {
  std::string out;
  ASSERT_TRUE(seedgen::to_cp949("똠방각하 ㄱ", &out));
  EXPECT_EQ(out, cp("똠방각하 ㄱ"));
  // Four syllables of two bytes, one blank and the two-byte letter ㄱ: 8 + 1 + 2 = 11. 똠 is not
  // among the 2,350 syllables of KS X 1001, so this text passes only with the extension that CP949
  // adds.
  EXPECT_EQ(out.size(), 11u);
  EXPECT_FALSE(seedgen::to_cp949("커트\xF0\x9F\x98\x80", &out)) << "an emoji has no CP949 form";
  EXPECT_FALSE(seedgen::to_cp949("\xE0\xB8\x81", &out)) << "Thai has no CP949 form";
  // The byte EA opens a sequence of three, but only one more byte follows. It must be refused, not
  // turned into a replacement character.
  EXPECT_FALSE(seedgen::to_cp949("\xEA\xB0", &out)) << "broken UTF-8";
}

// ---------------------------------------------------------------------------
// menulist

TEST(CatalogueSeedMenulist, GoodRows) {
  // The first data row ends in CR LF and the other lines in LF alone. The CR must not stay on the
  // last cell, where it would spoil the number 40.
  const Seed s = seedgen::read_menulist(
      "# comment\n"
      "sort\tcode1\tcode2\tmenu\tprice\tpoint\ttime\n"
      "\n"
      "0\t01\t01\t여성커트\t22000\t5\t40\r\n"
      "3\t02\t10\t열글자까지되는코스명\t9999999\t100\t999\n",
      "m.tsv");
  ASSERT_TRUE(s.ok()) << dump(s);
  ASSERT_EQ(s.rows.size(), 2u);
  // Lines are counted as they stand in the source, with comments and blank ones: comment 1,
  // heading 2, blank 3, first row 4.
  EXPECT_EQ(s.rows[0].line, 4);
  EXPECT_EQ(s.rows[0].get("menu")->text, cp("여성커트"));
  EXPECT_EQ(s.rows[0].get("sort")->text, "0");
  EXPECT_EQ(s.rows[0].get("price")->number, 22000);
  EXPECT_EQ(s.rows[1].get("code2")->text, "10");
  // Ten syllables make 20 bytes, the longest name that fits. This row's price, point and time are
  // at their upper limits too; 10000000, 101 and 1000 are refused in the next test.
  EXPECT_EQ(s.rows[1].get("menu")->text.size(), 20u);
  EXPECT_EQ(s.rows[1].get("time")->number, 999);
}

TEST(CatalogueSeedMenulist, FaultyRowsAreRefusedWithTheirLine) {
  const std::string head = "sort\tcode1\tcode2\tmenu\tprice\tpoint\ttime\n";
  struct Case {
    const char* row;
    const char* words;
  };
  // Each row has one faulty cell, and the words looked for name its column or the kind of fault.
  // The codes need two digits and start at 01, so both "1" and "00" are refused; a price with a
  // thousands comma is not a number.
  const Case cases[] = {
      {"0\t01\t01\t열한글자가되는긴코스명\t1000\t5\t10", "bytes"},  // 22 bytes
      {"A\t01\t01\t커트\t1000\t5\t10", "sort"},
      {"10\t01\t01\t커트\t1000\t5\t10", "sort"},
      {"0\t1\t01\t커트\t1000\t5\t10", "code1"},
      {"0\t01\t00\t커트\t1000\t5\t10", "code2"},
      {"0\t01\t01\t\t1000\t5\t10", "name"},
      {"0\t01\t01\t커트\t10000000\t5\t10", "price"},
      {"0\t01\t01\t커트\t-5\t5\t10", "price"},
      {"0\t01\t01\t커트\t1000\t101\t10", "point"},
      {"0\t01\t01\t커트\t1000\t5\t1000", "time"},
      {"0\t01\t01\t커트\t1,000\t5\t10", "price"},
      {"0\t01\t01\t커트\t1000\t5\t10\textra", "more cells"},
  };
  for (const auto& c : cases) {
    const Seed s = seedgen::read_menulist(head + c.row + "\n", "m.tsv");
    // A refused row must not reach the rows in any form, not even with its name cut to 20 bytes.
    EXPECT_TRUE(s.rows.empty()) << c.row;
    EXPECT_TRUE(has_problem(s, 2, c.words)) << c.row << "\n" << dump(s);
  }
  const Seed twice = seedgen::read_menulist(head + "0\t01\t01\t커트\t1\t1\t1\n0\t01\t01\t펌\t1\t1\t1\n", "m.tsv");
  EXPECT_TRUE(has_problem(twice, 3, "twice")) << dump(twice);
  // A missing column is reported at the heading itself, even when no row follows.
  const Seed no_column = seedgen::read_menulist("sort\tcode1\tcode2\tmenu\tprice\tpoint\n", "m.tsv");
  EXPECT_TRUE(has_problem(no_column, 1, "time")) << dump(no_column);
}

// ---------------------------------------------------------------------------
// expmoney

namespace {
// The source has no columns for code2 and ymd: the reader works out code2 from the order of the
// rows and ymd from the schedule.
const char* const kExpHead = "code1\texp1\texp2\texp3\tmoney\tschedule\tid\n";
}

TEST(CatalogueSeedExpmoney, RowsWithSchedulesAndTreeKeys) {
  // The six digits are three pairs: main item, sub-item, detail. 01 in the second pair marks the
  // main item's own row and 01 in the third the sub-item's own row, so real sub-items and details
  // start at 02. 020202 is therefore the first detail of the first sub-item of main item 02.
  const Seed s = seedgen::read_expmoney(std::string(kExpHead) +
                                            "010101\t임대료\t\t\t\t\t\n"
                                            "010201\t임대료\t월세\t\t2200000\t매월 25\t\n"
                                            "010301\t임대료\t관리비\t\t280000\t매월 10\t\n"
                                            "020101\t재료비\t\t\t\t\t\n"
                                            "020201\t재료비\t소모품\t\t\t\t\n"
                                            "020202\t재료비\t소모품\t호일\t50000\t매주 월\t\n"
                                            "020203\t재료비\t소모품\t장갑\t30000\t2024.03.31\t1\n"
                                            "030101\t인건비\t\t\t\t\t\n"
                                            "030201\t인건비\t월세\t\t\t매년 01.25\t\n",
                                        "e.tsv");
  ASSERT_TRUE(s.ok()) << dump(s);
  ASSERT_EQ(s.rows.size(), 9u);
  // Node numbers as the category tree gives them when it loads: one per
  // main item, one per sub-item under it; detail rows share their sub's.
  const char* code2[] = {"  1_", "  2_", "  3_", "  4_", "  5_", "  5_", "  5_", "  6_", "  7_"};
  // 재료비 is node 4 and 소모품 node 5; 호일 and 장갑 stay at 5, and 인건비 goes on with 6. The last 월세 gets a
  // node of its own, 7, although 임대료 already has a sub-item of that name: a node belongs to its
  // place, not to its text.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(s.rows[i].get("code2")->text, code2[i]) << i;
  EXPECT_EQ(s.rows[1].get("ymd")->text, "    .  .25");
  EXPECT_EQ(s.rows[1].get("money")->number, 2200000);
  // Empty cells still give full values: ten blanks for the schedule, 0 for money and id.
  EXPECT_EQ(s.rows[0].get("ymd")->text, std::string(10, ' '));
  EXPECT_EQ(s.rows[0].get("money")->number, 0);
  EXPECT_EQ(s.rows[5].get("ymd")->text, "    .  ." + cp("월"));
  EXPECT_EQ(s.rows[6].get("ymd")->text, "2024.03.31");
  EXPECT_EQ(s.rows[6].get("id")->number, 1);
  EXPECT_EQ(s.rows[5].get("id")->number, 0);
  EXPECT_EQ(s.rows[8].get("ymd")->text, "    .01.25");
  EXPECT_EQ(s.rows[5].get("exp3")->text, cp("호일"));
}

TEST(CatalogueSeedExpmoney, CodesThatBreakTheTreeAreRefused) {
  struct Case {
    const char* rows;
    int line;
    const char* words;
  };
  // Codes must rise strictly, so a repeated code counts as broken order. The names filled in must
  // match the level that the code states, and a number keeps the name it had first: once 01 is
  // 임대료, a later row cannot call it 공과금.
  const Case cases[] = {
      {"010101\t임대료\t\t\t\t\t\n010101\t임대료\t\t\t\t\t\n", 3, "code order"},
      {"020101\t공과금\t\t\t\t\t\n010101\t임대료\t\t\t\t\t\n", 3, "code order"},
      {"010101\t임대료\t월세\t\t\t\t\n", 2, "main item's own row"},
      {"010201\t임대료\t\t\t\t\t\n", 2, "sub-item's own row"},
      {"010202\t임대료\t월세\t\t\t\t\n", 2, "detail row"},
      {"010102\t임대료\t월세\t보증금\t\t\t\n", 2, "sub-items count from 02"},
      {"010101\t임대료\t\t\t\t\t\n010201\t공과금\t월세\t\t\t\t\n", 3, "main number 01"},
      {"010201\t임대료\t월세\t\t\t\t\n010202\t임대료\t관리비\t청소\t\t\t\n", 3, "sub number 0102"},
      {"01010\t임대료\t\t\t\t\t\n", 2, "six digits"},
      {"010001\t임대료\t\t\t\t\t\n", 2, "six digits"},
      {"010101\t\t\t\t\t\t\n", 2, "main item"},
      {"010101\t스물한바이트를넘는주항목이름\t\t\t\t\t\n", 2, "bytes"},
      {"010201\t임대료\t월세\t\t\t매월 32\t\n", 2, "schedule"},
      {"010201\t임대료\t월세\t\t\t\t12\n", 2, "id"},
      {"010201\t임대료\t월세\t\t123456789\t\t\n", 2, "money"},
  };
  for (const auto& c : cases) {
    const Seed s = seedgen::read_expmoney(std::string(kExpHead) + c.rows, "e.tsv");
    // Only the expected problem is looked for; others drawn by the same rows do not fail the case.
    EXPECT_TRUE(has_problem(s, c.line, c.words)) << c.rows << "\n" << dump(s);
  }
}

// ---------------------------------------------------------------------------
// posddds

namespace {
const char* const kPosHead = "a\tb\tc\tadress\tposnum\tddd\n";
}

TEST(CatalogueSeedPosddds, LevelsIdsAndInheritedAreaCodes) {
  const Seed s = seedgen::read_posddds(std::string(kPosHead) +
                                           "1\t\t\t서울특별시\t\t02\n"
                                           "1\t1\t\t종로구\t\t\n"
                                           "1\t1\t1\t청운동\t03047\t\n"
                                           "9\t\t\t경기도\t\t031\n"
                                           "9\t6\t\t광명시\t\t02\n"
                                           "9\t6\t12\t철산동\t14234\t\n"
                                           "9\t24\t\t화성시\t\t\n"
                                           "9\t24\t3\t봉담읍\t18330\t\n",
                                       "p.tsv");
  ASSERT_TRUE(s.ok()) << dump(s);
  ASSERT_EQ(s.rows.size(), 8u);
  const char* ids[] = {"   1   ", " 1   1 ", " 1 1  1", "   9   ", " 9   6 ", " 9 6 12", " 9  24 ", " 924  3"};
  // An empty area code is taken from the nearest level above. 광명시 has its own 02, which 철산동 below
  // it takes over; 화성시 goes back to the 031 of 경기도, so one district's code must not leak into the
  // next.
  const char* ddd[] = {"02", "02", "02", "031", "02", "02", "031", "031"};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(s.rows[i].get("id")->text, ids[i]) << i;
    EXPECT_EQ(s.rows[i].get("ddd")->text, ddd[i]) << i;
  }
  // The code is kept as text, as a number would lose the leading zero.
  EXPECT_EQ(s.rows[2].get("posnum")->text, "03047") << "postal codes stand left-aligned, as typed";
  EXPECT_EQ(s.rows[0].get("posnum")->text, "");
  EXPECT_EQ(s.rows[5].get("adress")->text, cp("철산동"));
}

TEST(CatalogueSeedPosddds, PlacesOutsideTheAddressBuildAreRefused) {
  struct Case {
    const char* rows;
    int line;
    const char* words;
  };
  // A row needs the levels it belongs to above it in the source. A province must state its area
  // code, since it has nothing to inherit from, and a code of "2" without its leading zero is
  // refused. A postal code is required for towns and forbidden above them.
  const Case cases[] = {
      {"21\t\t\t어딘가\t\t02\n", 2, "1 to 20"},
      {"0\t\t\t어딘가\t\t02\n", 2, "1 to 20"},
      {"1\t\t\t서울특별시\t\t02\n1\t41\t\t어느구\t\t\n", 3, "1 to 40"},
      {"1\t\t\t서울특별시\t\t02\n1\t1\t\t종로구\t\t\n1\t1\t1000\t어느동\t03000\t\n", 4, "1 to 999"},
      {"1\t\t\t서울특별시\t\t02\n1\t\t3\t어느동\t03000\t\n", 3, "district number"},
      {"1\t\t\t서울특별시\t\t\n", 2, "area code"},
      {"1\t1\t\t종로구\t\t\n", 2, "province is not above"},
      {"1\t\t\t서울특별시\t\t02\n1\t1\t1\t청운동\t03047\t\n", 3, "district is not above"},
      {"1\t\t\t서울특별시\t\t02\n1\t1\t\t종로구\t\t\n1\t1\t1\t청운동\t3047\t\n", 4, "five digits"},
      {"1\t\t\t서울특별시\t\t02\n1\t1\t\t종로구\t\t\n1\t1\t1\t청운동\t\t\n", 4, "five digits"},
      {"1\t\t\t서울특별시\t04524\t02\n", 2, "only towns"},
      {"1\t\t\t서울특별시\t\t2\n", 2, "area code"},
      {"1\t\t\t서울특별시\t\t02\n1\t\t\t부산광역시\t\t051\n", 3, "twice"},
      {"1\t\t\t열한글자를넘는아주긴도이름\t\t02\n", 2, "bytes"},
  };
  for (const auto& c : cases) {
    const Seed s = seedgen::read_posddds(std::string(kPosHead) + c.rows, "p.tsv");
    EXPECT_TRUE(has_problem(s, c.line, c.words)) << c.rows << "\n" << dump(s);
  }
}

// ---------------------------------------------------------------------------
// config.ini

TEST(CatalogueSeedIni, WrittenInCodePage949WithWindowsLineEnds) {
  std::vector<std::string> problems;
  const std::string out = seedgen::convert_ini(
      "; shipped\n[ThisShop]\nID=100231\nName1 = 벨모헤어\n\n[CourseMenu]\n0=커트\n4=드라이/스타일링\n", "c.ini",
      &problems);
  // The message is built only when the assertion fails, so front() is not called on an empty list.
  ASSERT_TRUE(problems.empty()) << problems.front();
  // The comment line is dropped and the blanks around "=" go, while the empty line between the
  // sections and the order of the keys stay.
  EXPECT_EQ(out, "[ThisShop]\r\nID=100231\r\nName1=" + cp("벨모헤어") + "\r\n\r\n[CourseMenu]\r\n0=" + cp("커트") +
                     "\r\n4=" + cp("드라이/스타일링") + "\r\n");
}

TEST(CatalogueSeedIni, ValuesBeyondTheReadersAreRefused) {
  struct Case {
    const char* text;
    const char* words;
  };
  // Lengths are counted in CP949 bytes: six syllables are 12 and exceed the 10 of Name2. A
  // misspelt key is refused instead of being written, because nothing would read it. CourseMenu
  // has a key 9 but none called 10.
  const Case cases[] = {
      {"[CourseMenu]\n0=열세글자로된아주긴분류이름이다\n", "bytes"},  // 26 bytes > 24
      {"[ThisShop]\nName2=여섯글자이름\n", "bytes"},                 // 12 bytes > 10
      {"[ThisShop]\nPost=123-4567\n", "bytes"},
      {"[ThisShop]\nID=12a\n", "digits"},
      {"[ThisShop]\nNmae1=오타\n", "no key"},
      {"[CourseMenu]\n10=열번째\n", "no key"},
      {"[Designer]\nkim=원장\n", "no key"},
      {"[A/S]\nName=하나\nName=둘\n", "twice"},
      {"Name=하나\n", "before the first section"},
      {"[A/S]\nName\n", "key=value"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    // The returned text is not looked at here; a refusal shows only in the problems.
    seedgen::convert_ini(c.text, "c.ini", &problems);
    bool found = false;
    for (const auto& p : problems) found = found || p.find(c.words) != std::string::npos;
    EXPECT_TRUE(found) << c.text;
  }
  EXPECT_EQ(seedgen::ini_capacity("A/S", "Web"), 49);
  // Sections and keys are found whatever their case.
  EXPECT_EQ(seedgen::ini_capacity("thisshop", "ADRESSS"), 70);
  EXPECT_EQ(seedgen::ini_capacity("CourseMenu", "9"), 24);
}

TEST(CatalogueSeedIni, ValueLookupForThePicture) {
  // The key is written name1 and asked for as Name1. Blanks around the value are trimmed, but the
  // one inside it stays, and the Name of the section before must not be taken. The result is UTF-8
  // as in the source, not CP949 as from convert_ini.
  const char* text = "[A/S]\nName=지원\n[ThisShop]\n; name\nname1 = 벨모헤어 신사점 \n";
  EXPECT_EQ(seedgen::ini_value(text, "ThisShop", "Name1"), "벨모헤어 신사점");
  // A missing key and a missing section both give an empty text, so a caller cannot tell them
  // apart from an empty value.
  EXPECT_EQ(seedgen::ini_value(text, "ThisShop", "Name2"), "");
  EXPECT_EQ(seedgen::ini_value(text, "Other", "Name1"), "");
}
