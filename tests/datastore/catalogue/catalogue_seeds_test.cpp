// The shipped data as the build laid it out in the program folder: the seed
// tables open, hold what their sources say, and hancode holds every Hangul
// character of code page 949 with its Johab code. The sources are read here
// on their own (a plain split, not the build's readers), so a reader that
// drops, cuts or shifts rows shows up as a difference.
#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <iconv.h>
#endif

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace velmo;

namespace {

// The environment names the folders; the build's own values stand in when
// it does not.
fs::path env_dir(const char* name, const char* built_in) {
  // A variable that is set but empty counts as not set. The null test has to come first, since
  // getenv gives null for an unknown name.
  const char* v = std::getenv(name);
  return fs::path(v && *v ? v : built_in);
}
fs::path program_dir() { return env_dir("VELMO_PROGRAM_DIR", CATALOGUE_TEST_PROGRAM_DIR); }
fs::path source_dir() { return env_dir("VELMO_SOURCE_DIR", CATALOGUE_TEST_SOURCE_DIR); }

// Binary mode keeps CR LF as it is on every platform, which the config.ini test relies on. A file
// that cannot be opened gives an empty string, not an error, so callers check the size or the rows
// they get.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sources and the literals here are UTF-8 while the tables hold code page 949 bytes. This goes
// to the table's side, the next function comes back.
std::string cp(const std::string& utf8) { return cp949::to_std(QString::fromUtf8(utf8.c_str())); }
std::string utf8(const std::string& bytes) { return cp949::decode(bytes).toStdString(); }
// Takes blanks off the end only. Fields come back padded to their width, but blanks at the front
// of an ID carry meaning and have to stay.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The data lines of a TSV source as cells, keyed by column name.
std::vector<std::map<std::string, std::string>> tsv(const fs::path& p) {
  std::istringstream in(read_all(p));
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Comment lines and empty lines are dropped before the header is looked for, so they may stand
    // above it.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, '\t')) cells.push_back(cell);
    // The first line that is left names the columns.
    if (header.empty()) {
      header = cells;
      continue;
    }
    std::map<std::string, std::string> row;
    // A line may have fewer cells than the header, because getline yields nothing after a last
    // tab: "a", tab, "b", tab gives two cells. The missing ones become empty strings, so at()
    // works for every column of the header.
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < cells.size() ? cells[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

// Shared ground for the tests: opening a shipped table, reading it whole and comparing its layout
// with the catalogue. A test opens a table, makes sure the pointer is not null, and then uses
// rows() or a cursor of its own.
class CatalogueSeeds : public ::testing::Test {
 protected:
  // A missing folder fails every test (a failure in a suite set-up would
  // only skip them).
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(program_dir() / "install")) << program_dir() << " has no install folder";
    ASSERT_TRUE(fs::is_directory(source_dir() / "data")) << source_dir() << " has no data folder";
  }

  // Opened read-only and shared, so a test never changes the shipped files.
  std::shared_ptr<xbase::Table> open(const fs::path& dbf) {
    auto t = xbase::open_table(dbf.string(), {xbase::Share::shared, true});
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    // A failure gives a null pointer, so callers assert on it before going on.
    EXPECT_TRUE(t.ok()) << dbf << ": " << t.status().to_string();
    return t.ok() ? t.value() : nullptr;
  }

  // Every row of a table in stored order.
  std::vector<std::map<std::string, std::string>> rows(const std::shared_ptr<xbase::Table>& t) {
    std::vector<std::map<std::string, std::string>> out;
    // No order is set on this cursor, so the rows come as they are stored and can be compared with
    // the source line by line.
    xbase::Cursor cur(t);
    for (cur.first(); !cur.eof(); cur.next()) {
      std::map<std::string, std::string> r;
      // The keys are the names as the table spells them. The map minds upper and lower case, so
      // tests ask for "MENU" here, while cursor calls elsewhere in these tests use "menu".
      for (const auto& f : t->fields()) r[f.name] = cur.text(f.name);
      out.push_back(std::move(r));
    }
    return out;
  }

  // The table has the catalogue's fields and tags.
  void expect_layout(const std::shared_ptr<xbase::Table>& t, const char* name) {
    const auto* def = catalogue::find(name);
    ASSERT_TRUE(def);
    // The sizes are asserted before the loops because both lists are indexed together. An ASSERT
    // in a helper leaves only the helper; the test that called it goes on.
    ASSERT_EQ(t->fields().size(), def->fields.size());
    for (size_t i = 0; i < def->fields.size(); ++i)
      EXPECT_TRUE(xbase::same_name(t->fields()[i].name, def->fields[i].name)) << name << " field " << i;
    const auto tags = t->tags();
    ASSERT_EQ(tags.size(), def->tags.size());
    for (size_t i = 0; i < def->tags.size(); ++i) EXPECT_TRUE(xbase::same_name(tags[i].name, def->tags[i].name));
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// The files are there.

TEST_F(CatalogueSeeds, TheProgramFolderHoldsEveryShippedFile) {
  // Each table is listed with its .cdx file, since the tests further down seek by the orders kept
  // beside the data.
  for (const char* f : {"install/config.ini", "install/menulist.dbf", "install/menulist.cdx", "install/posddds.dbf",
                        "install/posddds.cdx", "install/expmoney.dbf", "install/expmoney.cdx", "install/velmo.jpg",
                        "image/velmo.jpg", "basedata/hancode.dbf", "basedata/hancode.cdx"})
    EXPECT_TRUE(fs::is_regular_file(program_dir() / f)) << f;
}

TEST_F(CatalogueSeeds, BackgroundPictureIsAJpegInBothPlaces) {
  const std::string a = read_all(program_dir() / "install/velmo.jpg");
  const std::string b = read_all(program_dir() / "image/velmo.jpg");
  // Comes before the cuts below: with an empty string, size() - 2 would wrap round and substr
  // would throw.
  ASSERT_GT(a.size(), 1000u);
  // A JPEG starts with the marker FF D8, followed by the FF of the next marker, and ends with FF
  // D9. A picture cut short would fail on the last two bytes.
  EXPECT_EQ(a.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(a.substr(a.size() - 2), "\xFF\xD9");
  EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------------------
// menulist

TEST_F(CatalogueSeeds, MenulistHoldsTheSourceRowsInOrder) {
  const auto src = tsv(source_dir() / "data/menulist.tsv");
  auto t = open(program_dir() / "install/menulist.dbf");
  ASSERT_TRUE(t);
  expect_layout(t, "menulist");
  const auto got = rows(t);
  ASSERT_EQ(got.size(), src.size());
  // Two empty lists would agree with each other, so the source has to have a fair number of rows
  // as well.
  ASSERT_GT(src.size(), 30u);
  std::set<std::string> sorts;
  for (size_t i = 0; i < src.size(); ++i) {
    SCOPED_TRACE(src[i].at("menu"));
    // The codes are compared without trimming, so a code shifted or padded within its field is a
    // difference. The name below is trimmed, as it seldom fills its field.
    EXPECT_EQ(got[i].at("SORT"), src[i].at("sort"));
    EXPECT_EQ(got[i].at("CODE1"), src[i].at("code1"));
    EXPECT_EQ(got[i].at("CODE2"), src[i].at("code2"));
    EXPECT_EQ(rtrim(utf8(got[i].at("MENU"))), src[i].at("menu"));
    // Compared as numbers, because the field's text may have blanks in front, which stol skips.
    EXPECT_EQ(std::stol(got[i].at("PRICE")), std::stol(src[i].at("price")));
    EXPECT_EQ(std::stol(got[i].at("POINT")), std::stol(src[i].at("point")));
    EXPECT_EQ(std::stol(got[i].at("TIME")), std::stol(src[i].at("time")));
    sorts.insert(src[i].at("sort"));
  }
  EXPECT_GE(sorts.size(), 5u) << "a menu of several categories";
}

TEST_F(CatalogueSeeds, MenulistCourseCodeFindsItsCourse) {
  auto t = open(program_dir() / "install/menulist.dbf");
  ASSERT_TRUE(t);
  xbase::Cursor cur(t);
  ASSERT_TRUE(cur.set_order("code").ok());
  struct Case {
    const char* code;
    const char* menu;
    double price;
  };
  // The first digit of the code is the category: 10201 is in category 1, which config.ini names
  // "펌", and 50102 in category 5, "헤드스파".
  for (const Case& c : {Case{"00101", "여성커트", 22000}, Case{"10201", "디지털펌", 130000},
                        Case{"30103", "케라틴클리닉", 60000}, Case{"50102", "프리미엄헤드스파", 70000}}) {
    // ok() tells that the seek could be carried out, found() that a record matched. A seek without
    // a match is not an error, so both are asked.
    ASSERT_TRUE(cur.seek(c.code).ok());
    ASSERT_TRUE(cur.found()) << c.code;
    EXPECT_EQ(rtrim(utf8(cur.text("menu"))), c.menu);
    EXPECT_EQ(cur.number("price"), c.price);
  }
  cur.first();
  EXPECT_EQ(cur.key(), "00101") << "code order begins with category 0";
}

// ---------------------------------------------------------------------------
// posddds

TEST_F(CatalogueSeeds, PosdddsHasAll17ProvincesWithTheirAreaCodes) {
  auto t = open(program_dir() / "install/posddds.dbf");
  ASSERT_TRUE(t);
  expect_layout(t, "posddds");
  const std::pair<const char*, const char*> provinces[] = {
      {"서울특별시", "02"},     {"부산광역시", "051"},     {"대구광역시", "053"},     {"인천광역시", "032"},
      {"광주광역시", "062"},    {"대전광역시", "042"},     {"울산광역시", "052"},     {"세종특별자치시", "044"},
      {"경기도", "031"},        {"강원특별자치도", "033"}, {"충청북도", "043"},       {"충청남도", "041"},
      {"전북특별자치도", "063"}, {"전라남도", "061"},       {"경상북도", "054"},       {"경상남도", "055"},
      {"제주특별자치도", "064"}};
  std::map<std::string, std::string> found;
  // Two blanks at the start of the ID mark a province; districts and towns have their province's
  // number there.
  for (const auto& r : rows(t))
    if (r.at("ID").substr(0, 2) == "  ") found[rtrim(utf8(r.at("ADRESS")))] = rtrim(r.at("DDD"));
  EXPECT_EQ(found.size(), 17u);
  for (const auto& [name, ddd] : provinces) {
    // Asserted first, because found[name] would quietly add an empty entry for a missing name.
    ASSERT_TRUE(found.count(name)) << name;
    EXPECT_EQ(found[name], ddd) << name;
  }
}

TEST_F(CatalogueSeeds, PosdddsIdsAreRightAlignedAndHangTogether) {
  auto t = open(program_dir() / "install/posddds.dbf");
  ASSERT_TRUE(t);
  const auto all = rows(t);
  const auto src = tsv(source_dir() / "data/posddds.tsv");
  ASSERT_EQ(all.size(), src.size());

  // Reads a right-aligned number and gives -1 for anything else: " 9" is 9, while "9 " and "  "
  // are -1. A number shifted to the left therefore fails the comparison with the source.
  auto number = [](const std::string& s) {  // blanks then digits, at least one digit
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return -1;
    for (size_t j = i; j < s.size(); ++j)
      if (s[j] < '0' || s[j] > '9') return -1;
    return std::stoi(s.substr(i));
  };
  // Both sets fill up while the rows are walked, so looking a parent up in them also proves that
  // it was stored earlier.
  std::set<std::string> provinces, districts;
  int towns = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string id = all[i].at("ID");
    SCOPED_TRACE("[" + id + "] " + utf8(all[i].at("ADRESS")));
    // All the cuts below count on seven places.
    ASSERT_EQ(id.size(), 7u);
    const std::string a = src[i].at("a"), b = src[i].at("b"), c = src[i].at("c");
    // The source's empty cells tell the level: no b is a province, no c a district. Province 1 is
    // stored as three blanks, "1" and three blanks.
    if (b.empty()) {  // province: places 1-2 blank, 3-4 its number, 5-7 blank
      EXPECT_EQ(id.substr(0, 2), "  ");
      EXPECT_EQ(number(id.substr(2, 2)), std::stoi(a));
      EXPECT_EQ(id.substr(4), "   ");
      provinces.insert(id.substr(2, 2));
    } else if (c.empty()) {  // district: province in 1-2, 3-4 blank, district in 5-6, 7 blank
      EXPECT_EQ(number(id.substr(0, 2)), std::stoi(a));
      EXPECT_EQ(id.substr(2, 2), "  ");
      // District 1 of province 1 is stored as " 1   1 ", its number two places further right than
      // in a town's ID.
      EXPECT_EQ(number(id.substr(4, 2)), std::stoi(b));
      EXPECT_EQ(id[6], ' ');
      EXPECT_TRUE(provinces.count(id.substr(0, 2))) << "its province comes first";
      // The blank places 3-4 are left out, so " 1   1 " is kept as " 1 1". That is how the ID of a
      // town in this district begins.
      districts.insert(id.substr(0, 2) + id.substr(4, 2));
      EXPECT_EQ(rtrim(all[i].at("POSNUM")), "");
    } else {  // town: province, district, town number in 3
      EXPECT_EQ(number(id.substr(0, 2)), std::stoi(a));
      // Town 1 of that district is " 1 1  1". Its first four places are the key to look up among
      // the districts.
      EXPECT_EQ(number(id.substr(2, 2)), std::stoi(b));
      EXPECT_EQ(number(id.substr(4, 3)), std::stoi(c));
      EXPECT_TRUE(districts.count(id.substr(0, 4))) << "its district comes first";
      ++towns;
    }
    EXPECT_EQ(rtrim(utf8(all[i].at("ADRESS"))), src[i].at("adress"));
  }
  EXPECT_EQ(provinces.size(), 17u);
  EXPECT_GE(districts.size(), 200u) << "the districts of the whole country";
  EXPECT_GE(towns, 150);
}

TEST_F(CatalogueSeeds, PosdddsTownsCarryPostalCodesOfTheirRegion) {
  // First two digits of the five-digit postal codes by province.
  const std::map<std::string, std::pair<int, int>> ranges = {
      {"서울특별시", {1, 9}},     {"경기도", {10, 18}},       {"인천광역시", {21, 23}},
      {"강원특별자치도", {24, 26}}, {"충청북도", {27, 29}},     {"세종특별자치시", {30, 30}},
      {"충청남도", {31, 33}},     {"대전광역시", {34, 35}},   {"경상북도", {36, 40}},
      {"대구광역시", {41, 43}},   {"울산광역시", {44, 45}},   {"부산광역시", {46, 49}},
      {"경상남도", {50, 53}},     {"전북특별자치도", {54, 56}}, {"전라남도", {57, 59}},
      {"광주광역시", {61, 62}},   {"제주특별자치도", {63, 63}}};
  auto t = open(program_dir() / "install/posddds.dbf");
  ASSERT_TRUE(t);
  std::map<std::string, std::string> province_of;  // places 3-4 -> name
  std::set<std::string> seoul_districts_with_towns;
  for (const auto& r : rows(t)) {
    const std::string id = r.at("ID");
    // A province's number is in places 3-4 of its own row but in places 1-2 of its towns. Kept
    // under " 9", 경기도 is found from a town's first two places. This is a pass of its own, so the
    // table's order does not matter here.
    if (id.substr(0, 2) == "  ") province_of[id.substr(2, 2)] = rtrim(utf8(r.at("ADRESS")));
  }
  for (const auto& r : rows(t)) {
    const std::string id = r.at("ID");
    // Leaves the towns only: provinces are blank in places 1-2, districts in places 3-4.
    if (id.substr(0, 2) == "  " || id.substr(2, 2) == "  ") continue;
    const std::string posnum = r.at("POSNUM");
    SCOPED_TRACE("[" + id + "] " + utf8(r.at("ADRESS")) + " " + posnum);
    // The field is nine wide, so four blanks follow the five digits.
    ASSERT_EQ(posnum.substr(5), "    ") << "five digits, left-aligned";
    const std::string province = province_of.at(id.substr(0, 2));
    // "03047" gives 3, which lies within Seoul's 1 to 9.
    const int head = std::stoi(posnum.substr(0, 2));
    EXPECT_GE(head, ranges.at(province).first) << province;
    EXPECT_LE(head, ranges.at(province).second) << province;
    EXPECT_FALSE(rtrim(r.at("DDD")).empty()) << "every town has its area code";
    // The set keeps each district number once, however many towns the district has.
    if (province == "서울특별시") seoul_districts_with_towns.insert(id.substr(2, 2));
  }
  EXPECT_EQ(seoul_districts_with_towns.size(), 25u) << "towns in each of Seoul's 25 districts";
}

TEST_F(CatalogueSeeds, PosdddsSeeksAsTheLookupAndTheAddressBuildDo) {
  auto t = open(program_dir() / "install/posddds.dbf");
  ASSERT_TRUE(t);
  xbase::Cursor cur(t);
  ASSERT_TRUE(cur.set_order("pds").ok());
  // Province 1 by its number right-aligned in 4.
  ASSERT_TRUE(cur.seek("   1").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(rtrim(utf8(cur.text("adress"))), "서울특별시");
  // Its district 1: province in 2, district right-aligned in 4.
  ASSERT_TRUE(cur.seek(" 1   1").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(rtrim(utf8(cur.text("adress"))), "종로구");
  // The district's towns: province and district in 2 each.
  ASSERT_TRUE(cur.seek(" 1 1").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(rtrim(utf8(cur.text("adress"))), "청운동");
  EXPECT_EQ(rtrim(cur.text("posnum")), "03047");
  EXPECT_EQ(rtrim(cur.text("ddd")), "02");
  // 광명시 of 경기도 dials 02, 부천시 032.
  for (cur.first(); !cur.eof(); cur.next()) {
    const std::string name = rtrim(utf8(cur.text("adress")));
    // Province 9 with places 3-4 blank: the districts of 경기도. The name alone would not do, as
    // other rows might share it.
    if (cur.text("id").substr(0, 2) == " 9" && cur.text("id").substr(2, 2) == "  ") {
      if (name == "광명시") {
        EXPECT_EQ(rtrim(cur.text("ddd")), "02");
      }
      if (name == "부천시") {
        EXPECT_EQ(rtrim(cur.text("ddd")), "032");
      }
    }
  }
}

// ---------------------------------------------------------------------------
// expmoney

TEST_F(CatalogueSeeds, ExpmoneyHoldsTheCategoriesAndTheirSchedules) {
  const auto src = tsv(source_dir() / "data/expmoney.tsv");
  auto t = open(program_dir() / "install/expmoney.dbf");
  ASSERT_TRUE(t);
  expect_layout(t, "expmoney");
  const auto got = rows(t);
  ASSERT_EQ(got.size(), src.size());
  std::map<std::string, std::map<std::string, std::string>> by_code;
  std::set<std::string> mains;
  for (size_t i = 0; i < src.size(); ++i) {
    EXPECT_EQ(got[i].at("CODE1"), src[i].at("code1"));
    EXPECT_EQ(rtrim(utf8(got[i].at("EXP1"))), src[i].at("exp1"));
    EXPECT_EQ(rtrim(utf8(got[i].at("EXP2"))), src[i].at("exp2"));
    EXPECT_EQ(rtrim(utf8(got[i].at("EXP3"))), src[i].at("exp3"));
    // Kept by code so that the cases below can pick single rows wherever they are stored.
    by_code[got[i].at("CODE1")] = got[i];
    mains.insert(src[i].at("exp1"));
  }
  EXPECT_GE(mains.size(), 8u);
  for (const char* m : {"임대료", "공과금", "재료비", "인건비", "통신비", "광고선전비"}) EXPECT_TRUE(mains.count(m)) << m;

  struct Case {
    const char* code;
    std::string ymd;
    double money;
    double id;
  };
  // The ten places are year, month and day with dots between. A part left blank is not fixed, so a
  // day alone comes round monthly, and month and day together yearly. A weekday takes the two
  // places of the day, as one Hangul character is two bytes in code page 949.
  const Case cases[] = {
      {"010201", "    .  .25", 2200000, 0},         // 월세, monthly on the 25th
      {"040402", "    .01.25", 1500000, 0},         // 설상여, yearly on January 25
      {"030702", "    .  ." + cp("월"), 50000, 0},  // 호일/캡/장갑, weekly on Mondays
      {"010101", std::string(10, ' '), 0, 0},       // 임대료's own row, any time
      {"070501", "2024.03.31", 120000, 1},          // a full date read as yearly
      {"100401", "2024.01.28", 400000, 2},          // a full date read as monthly
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(by_code.count(c.code));
    // Compared untrimmed, because the blanks are part of the schedule.
    EXPECT_EQ(by_code[c.code].at("YMD"), c.ymd);
    EXPECT_EQ(std::stod(by_code[c.code].at("MONEY")), c.money);
    EXPECT_EQ(std::stod(by_code[c.code].at("ID")), c.id);
  }
  EXPECT_EQ(got.front().at("CODE2"), "  1_") << "the tree's first node";
}

TEST_F(CatalogueSeeds, ExpmoneyCodesAreTwoDigitsPerLevel) {
  auto t = open(program_dir() / "install/expmoney.dbf");
  ASSERT_TRUE(t);
  xbase::Cursor cur(t);
  ASSERT_TRUE(cur.set_order("code1").ok());
  std::string last;
  for (cur.first(); !cur.eof(); cur.next()) {
    const std::string code = cur.text("code1");
    SCOPED_TRACE(code);
    ASSERT_EQ(code.size(), 6u);
    // Each code has to be greater than the one before, which rules out duplicates too. The empty
    // start value lets the first one pass.
    EXPECT_GT(code, last);
    last = code;
    // "01" on a level stands for the heading row itself: 010101 is the main category 임대료, 010201
    // its subcategory 월세, and 040402 an item below a subcategory. So exp2 is empty for main rows
    // only, and exp3 for main rows and subcategories.
    const bool main_row = code.substr(2) == "0101", sub_row = !main_row && code.substr(4) == "01";
    EXPECT_EQ(rtrim(cur.text("exp2")).empty(), main_row);
    EXPECT_EQ(rtrim(cur.text("exp3")).empty(), main_row || sub_row);
  }
  // The duplicate check and the deletion seek on exp1 + exp2 + exp3.
  ASSERT_TRUE(cur.set_order("exp").ok());
  // Every part is padded to its 20 bytes, otherwise the second name would not start where the key
  // has it. With exp3 left out, the subcategory's own row comes first, as its exp3 is blank.
  ASSERT_TRUE(cur.seek(cp949::pad(cp("공과금"), 20) + cp949::pad(cp("전기요금"), 20)).ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(cur.text("code1"), "020201");
}

// ---------------------------------------------------------------------------
// hancode

namespace {

// The Johab code of a modern syllable: 1 bit, then 5 bits each for the
// initial, the medial and the final, in the code values of KS X 1001 annex 3.
uint16_t johab_of_syllable(char32_t s) {
  // The medial codes have gaps: 8, 9, 16, 17, 24 and 25 are not used, so a table takes the place
  // of a sum.
  static const int medial[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
  // Unicode orders the syllables by initial, then medial, then final, with 21 medials and 28
  // finals counting "none". Only U+AC00 to U+D7A3 may be passed in; any other character would give
  // a wrong index into the table.
  const int n = int(s - 0xAC00);
  const int l = n / (21 * 28), v = (n / 28) % 21, t = n % 28;
  // Code 1 means no final, and code 18 is left out, so the finals from 17 on move up by one more.
  const int fin = t == 0 ? 1 : (t <= 16 ? t + 1 : t + 2);
  // For 똠, U+B620, n is 2592, which gives initial 4, medial 8 and final 16. Their codes are 6, 13
  // and 17, and 8000 + 1800 + 01A0 + 0011 makes 99B1 in hex.
  return uint16_t(0x8000 | ((l + 2) << 10) | (medial[v] << 5) | fin);
}

// The table keeps the code as 16 characters of 0 and 1, highest bit first.
std::string bits(uint16_t v) {
  std::string s;
  for (int i = 15; i >= 0; --i) s.push_back((v >> i) & 1 ? '1' : '0');
  return s;
}

}  // namespace

TEST_F(CatalogueSeeds, HancodeHoldsEverySyllableWithItsJohabCode) {
  auto t = open(program_dir() / "basedata/hancode.dbf");
  ASSERT_TRUE(t);
  expect_layout(t, "hancode");
  // The syllables are 19 x 21 x 28 = 11172; the 94 others are the single Hangul letters.
  ASSERT_EQ(t->record_count().value(), 11172u + 94u);
  xbase::Cursor cur(t);
  ASSERT_TRUE(cur.set_order("hancode").ok());
  int checked = 0;
  for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
    const std::string han = cp949::to_std(QString(QChar(char16_t(c))));
    ASSERT_EQ(han.size(), 2u);
    // ASSERT in this loop stops at the first wrong character. A shifted table would otherwise
    // report thousands.
    ASSERT_TRUE(cur.seek(han).ok());
    ASSERT_TRUE(cur.found()) << "U+" << std::hex << unsigned(c);
    ASSERT_EQ(cur.text("code"), bits(johab_of_syllable(c))) << "U+" << std::hex << unsigned(c);
    ++checked;
  }
  EXPECT_EQ(checked, 11172);
}

TEST_F(CatalogueSeeds, HancodeSpotCodes) {
  auto t = open(program_dir() / "basedata/hancode.dbf");
  ASSERT_TRUE(t);
  xbase::Cursor cur(t);
  ASSERT_TRUE(cur.set_order("hancode").ok());
  struct Case {
    const char* ch;
    const char* code;
  };
  // 가 88 61, 똠 (an extended syllable) 99 B1, ㄱ 88 41, ㅏ 84 61.
  for (const Case& c : {Case{"가", "1000100001100001"}, Case{"똠", "1001100110110001"},
                        Case{"ㄱ", "1000100001000001"}, Case{"ㅏ", "1000010001100001"}}) {
    ASSERT_TRUE(cur.seek(cp(c.ch)).ok());
    ASSERT_TRUE(cur.found()) << c.ch;
    EXPECT_EQ(cur.text("code"), c.code) << c.ch;
  }
  // A character outside the table is not found; the terminal text then
  // passes it on unchanged.
  ASSERT_TRUE(cur.seek(cp("漢")).ok());
  EXPECT_FALSE(cur.found());
}

#ifndef _WIN32
TEST_F(CatalogueSeeds, HancodeMatchesTheSystemJohabConverterForEveryRow) {
  // iconv_open takes the target first and the source second, and reports failure as -1, not as
  // null.
  iconv_t cd = iconv_open("JOHAB", "CP949");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  auto t = open(program_dir() / "basedata/hancode.dbf");
  ASSERT_TRUE(t);
  xbase::Cursor cur(t);
  std::set<std::string> seen;
  int jamo = 0;
  for (cur.first(); !cur.eof(); cur.next()) {
    // A copy that can be written to, as iconv wants a plain char pointer. iconv moves the pointer
    // and not the text, so han is still whole for the message below.
    std::string han = cur.text("han");
    ASSERT_EQ(han.size(), 2u);
    EXPECT_TRUE(seen.insert(han).second) << "a character twice";
    // Row A4 of KS X 1001 from A1 on; below A1 the lead byte A4 carries
    // syllables of the extension.
    if (static_cast<unsigned char>(han[0]) == 0xA4 && static_cast<unsigned char>(han[1]) >= 0xA1) ++jamo;
    // Larger than the two bytes expected, so a longer result shows up in the length check.
    char out[4];
    char* inp = han.data();
    // Set anew for each row, because iconv counts both lengths down as it converts.
    size_t inleft = 2, outleft = sizeof out;
    char* outp = out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<size_t>(-1));
    ASSERT_EQ(sizeof out - outleft, 2u);
    // The first byte is the high one. The casts keep bytes above 7F from turning negative and
    // filling the upper bits.
    const uint16_t j = uint16_t((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    EXPECT_EQ(cur.text("code"), bits(j)) << utf8(han);
  }
  iconv_close(cd);
  EXPECT_EQ(jamo, 94) << "the Hangul letters A4A1-A4FE";
  // With as many different characters as there are records, no character is missing and none is
  // there twice.
  EXPECT_EQ(seen.size(), 11172u + 94u);
}
#endif

// ---------------------------------------------------------------------------
// config.ini

TEST_F(CatalogueSeeds, ConfigIniIsCodePage949WithTheSourceValues) {
  const std::string bytes = read_all(program_dir() / "install/config.ini");
  ASSERT_FALSE(bytes.empty());
  const QString text = cp949::decode(bytes);
  // U+FFFD is what a decoder puts in place of bytes it cannot read.
  EXPECT_FALSE(text.contains(QChar(0xFFFD)));
  // Looks at the first line end only. A file without any line end gives 'x' and fails as well.
  EXPECT_EQ(bytes.find('\n') == std::string::npos ? 'x' : bytes[bytes.find('\n') - 1], '\r') << "CR LF line ends";
  // Values of the installed file, by section and key.
  std::map<std::string, std::string> values;
  std::string section;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Takes off the brackets, so the closing one has to be the last character of the line.
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find('=');
    // Besides sections and empty lines, the installed file may hold only key=value lines. The
    // source is read more loosely further down, where comment lines are passed over.
    ASSERT_NE(eq, std::string::npos) << line;
    // The section name may hold a slash itself, as in "A/S/Name". The values stay code page 949
    // bytes, so they are compared with cp() of a literal.
    values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
  }
  const char* categories[] = {"커트", "펌", "염색", "클리닉", "드라이/스타일링", "헤드스파", "네일", "메이크업"};
  // operator[] gives an empty string for a key that is not there. A missing category name fails
  // here, while a shop key below may be either missing or empty.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(values["CourseMenu/" + std::to_string(i)], cp(categories[i])) << i;
  // Shipped neutral: no dealer, and no shop identity until the settings
  // form fills it in (any invented one might belong to a real business).
  for (const char* key : {"ThisShop/ID", "ThisShop/Name1", "ThisShop/Code1", "ThisShop/Name2", "ThisShop/DDD",
                          "ThisShop/Tel", "ThisShop/Post", "ThisShop/Adresss", "ThisShop/Code2", "ThisShop/Code3",
                          "A/S/Name", "A/S/Tel", "A/S/Web"})
    EXPECT_TRUE(values[key].empty()) << key;
  // Every category digit of the shipped menu has a name.
  for (const auto& r : tsv(source_dir() / "data/menulist.tsv"))
    EXPECT_FALSE(values["CourseMenu/" + r.at("sort")].empty()) << r.at("sort");
}

// ---------------------------------------------------------------------------
// The sources themselves, checked on their own.

TEST_F(CatalogueSeeds, NoSourceTextIsWiderThanItsField) {
  struct Source {
    const char* file;
    const char* table;
  };
  for (const Source& s : {Source{"data/menulist.tsv", "menulist"}, Source{"data/expmoney.tsv", "expmoney"},
                          Source{"data/posddds.tsv", "posddds"}}) {
    const auto* def = catalogue::find(s.table);
    for (const auto& row : tsv(source_dir() / s.file))
      for (const auto& [column, value] : row) {
        // Source columns that are not fields of the table are passed over, such as a, b and c of
        // posddds, which go into its ID. Numbers are left out too; only character fields are
        // measured here.
        const xbase::FieldSpec* f = def->field(column);
        if (!f || f->type != 'c') continue;
        const std::string bytes = cp(value);
        // There and back again: a character that code page 949 lacks does not come back the same.
        EXPECT_EQ(cp949::decode(bytes).toStdString(), value) << s.file << ": not in code page 949: " << value;
        // The width counts bytes, and a Hangul character takes two: "서울특별시" needs 10.
        EXPECT_LE(int(bytes.size()), f->width) << s.file << " " << column << ": " << value;
      }
  }
  // config.ini against the capacities of the system's readers.
  const std::map<std::string, int> capacity = {
      {"ThisShop/ID", 9},     {"ThisShop/Name1", 30},   {"ThisShop/Code1", 20}, {"ThisShop/Name2", 10},
      {"ThisShop/DDD", 4},    {"ThisShop/Tel", 20},     {"ThisShop/Post", 7},   {"ThisShop/Adresss", 70},
      {"ThisShop/Code2", 30}, {"ThisShop/Code3", 30},   {"A/S/Name", 49},       {"A/S/Tel", 49},
      {"A/S/Web", 49}};
  std::istringstream in(read_all(source_dir() / "data/install/config.ini"));
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Cuts at the closing bracket, so text behind it does no harm: "[ThisShop]" has it at 9, and
      // 9 - 1 = 8 characters are taken.
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = section + "/" + line.substr(0, eq), value = line.substr(eq + 1);
    // All keys of CourseMenu share one limit. Any other key has to be in the list above; -1 makes
    // an unknown one fail on the next line, so a new key needs its capacity added here.
    const int cap = section == "CourseMenu" ? 24 : (capacity.count(key) ? capacity.at(key) : -1);
    ASSERT_GE(cap, 0) << key;
    // The source is UTF-8, where Hangul takes three bytes, so the length is measured after
    // conversion.
    EXPECT_LE(int(cp(value).size()), cap) << key << "=" << value;
  }
}
