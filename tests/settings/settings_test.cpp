// The named settings over real files in a scratch program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../common/print_qt.h"
#include "common/cp949.h"
#include "common/program_folder.h"
#include "settings/config_rows.h"
#include "settings/ini.h"
#include "settings/settings.h"

namespace {

namespace s = velmo::settings;

// Makes a temporary folder the program folder for each test, so the named settings, which take no
// path, work on files the test can see. The program folder is state of the whole process, so SetUp
// sets it anew for each test.
class settings_Module : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = QDir::currentPath();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(velmo::set_program_folder(dir_.path()));
  }
  // Runs before dir_ is destroyed, so the process is no longer standing in the temporary folder
  // when that is removed.
  void TearDown() override { QDir::setCurrent(saved_); }
  // Writes the raw bytes of a file without going through the settings, for tests that need a
  // stored form the setters do not produce.
  void put(const QByteArray& text, const char* name = "config.ini") const {
    QFile f(dir_.path() + u'/' + QLatin1String(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A missing file gives the same empty result as an empty file; tests that care about the
  // difference ask QFileInfo.
  QByteArray contents(const char* name) const {
    QFile f(dir_.path() + u'/' + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QString saved_;
};

// Without config.ini each getter falls back on its own: the shop ID to six zeros, the dial modem
// to a complete line setting, the others to empty text or a terminal that is not in use. The first
// set call then creates the file.
TEST_F(settings_Module, FreshInstallationWithoutConfigIni) {
  EXPECT_EQ(s::shop_id(), QStringLiteral("000000"));
  EXPECT_FALSE(s::card_terminal(QStringLiteral("front")).present);
  EXPECT_FALSE(s::card_terminal(QStringLiteral("front")).in_use());
  EXPECT_EQ(s::designer(QStringLiteral("front")), QString());
  for (int digit = 0; digit <= 9; ++digit) EXPECT_EQ(s::course_category(digit), QString()) << digit;
  EXPECT_EQ(s::update_sequence(), QString());
  EXPECT_EQ(s::dial_modem_text(QStringLiteral("front")), QStringLiteral("4,9600,n,8,1"));
  EXPECT_EQ(s::support_name(), QString());
  EXPECT_FALSE(QFileInfo::exists(s::config_ini()));  // reading creates nothing

  ASSERT_TRUE(s::set_course_category(3, QStringLiteral("펌")));
  EXPECT_TRUE(QFileInfo::exists(dir_.path() + QStringLiteral("/config.ini")));
  EXPECT_EQ(s::course_category(3), QStringLiteral("펌"));
}

// One stored ID and the six digits it must give.
struct ShopCase {
  const char* stored;  // nullptr: no key at all
  const char* shop_id;
};

// GoogleTest finds this by argument type when it names a parameter. The null check is needed, as
// streaming a null char pointer is undefined.
void PrintTo(const ShopCase& c, std::ostream* os) { *os << (c.stored ? c.stored : "(absent)"); }

// Combines the program folder of settings_Module with one ShopCase for each run.
class settings_ShopId : public settings_Module, public ::testing::WithParamInterface<ShopCase> {};

// The ID is the number at the start of the text, without its sign, padded with zeros to six digits
// or cut to its last six. So "42" gives "000042", "1234567" gives "234567", and " 77x" stops at
// the letter and gives "000077". Text that starts with no number counts as 0.
TEST_P(settings_ShopId, FollowsTheLeadingNumber) {
  const ShopCase& c = GetParam();
  if (c.stored) {
    put(QByteArray("[ThisShop]\r\nID=") + c.stored + "\r\n");
  } else {
    // The section exists with another key, so this covers a missing key and not a missing file.
    put("[ThisShop]\r\nName1=x\r\n");
  }
  EXPECT_EQ(s::shop_id(), QLatin1String(c.shop_id)) << (c.stored ? c.stored : "(absent)");
}

INSTANTIATE_TEST_SUITE_P(Cases, settings_ShopId,
                         ::testing::Values(ShopCase{"123", "000123"}, ShopCase{"1234567", "234567"},
                                           ShopCase{"42", "000042"}, ShopCase{"abc", "000000"},
                                           ShopCase{nullptr, "000000"}, ShopCase{"", "000000"},
                                           ShopCase{" 77x", "000077"}, ShopCase{"000123", "000123"},
                                           ShopCase{"0", "000000"},
                                           // only 9 characters are read: 123456789 of it
                                           ShopCase{"1234567890", "456789"},
                                           ShopCase{"-5", "000005"}, ShopCase{"12.7", "000012"}));

// The limit is in bytes, not characters: 24 letters fit, but only 12 syllables of two bytes each.
// The second name has 16 syllables, 32 bytes, and comes back as its first 12. Digits outside 0 to
// 9 read as empty and are refused on writing.
TEST_F(settings_Module, CourseCategoryNamesAreReadUpTo24Bytes) {
  ASSERT_TRUE(s::set_course_category(0, QStringLiteral("abcdefghijklmnopqrstuvwxyz1234")));
  EXPECT_EQ(s::course_category(0), QStringLiteral("abcdefghijklmnopqrstuvwx"));
  ASSERT_TRUE(s::set_course_category(9, QStringLiteral("커트커트커트커트커트커트커트커트")));
  EXPECT_EQ(s::course_category(9), QStringLiteral("커트커트커트커트커트커트"));
  EXPECT_EQ(s::course_category(10), QString());
  EXPECT_FALSE(s::set_course_category(-1, QStringLiteral("x")));
}

// The value holds the model number, the port and then the line settings, under the workstation ID
// as key. "2,3,19200,e,7,1" is model 2 on port 3 with "19200,e,7,1". Writing the second
// workstation must add a key to the section the first one made, which the count of headers checks.
TEST_F(settings_Module, WorkstationsKeepTheirOwnCardTerminal) {
  const QString front = QStringLiteral("front"), back = QStringLiteral("홍길동");
  ASSERT_TRUE(s::set_card_terminal_text(front, QStringLiteral("1,2,9600,n,8,1")));
  ASSERT_TRUE(s::set_card_terminal_text(back, QStringLiteral("2,3,19200,e,7,1")));
  EXPECT_EQ(s::card_terminal_text(front), QStringLiteral("1,2,9600,n,8,1"));
  EXPECT_EQ(s::card_terminal_text(back), QStringLiteral("2,3,19200,e,7,1"));
  const s::CardTerminal a = s::card_terminal(front);
  EXPECT_EQ(a.model(), s::TerminalModel::jst7500);
  EXPECT_EQ(a.port, 2);
  EXPECT_EQ(a.port_settings, QStringLiteral("9600,n,8,1"));
  const s::CardTerminal b = s::card_terminal(back);
  EXPECT_TRUE(b.in_use());
  EXPECT_EQ(b.model(), s::TerminalModel::kb101s);
  EXPECT_EQ(b.port, 3);
  EXPECT_EQ(b.port_settings, QStringLiteral("19200,e,7,1"));
  // Both in one section of one file.
  EXPECT_EQ(contents("config.ini").count("[BounusM/C]"), 1);
}

// One stored text and the parts expected from parsing it, including parts that are kept although
// the terminal is off.
struct TerminalCase {
  const char* value;
  bool in_use;
  int type;
  int port;
  const char* settings;
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

// Derives from plain Test support and not from settings_Module, since parse_card_terminal works on
// the text alone and needs no folder.
class settings_CardTerminal : public ::testing::TestWithParam<TerminalCase> {};

// Only the first two commas separate fields; what follows them stays together as the port
// settings. A field that is no number becomes 0. in_use() needs a known model, 1 or 2, and a port
// other than 0, so type and port are checked apart from it.
TEST_P(settings_CardTerminal, Parses) {
  const TerminalCase& c = GetParam();
  const s::CardTerminal t = s::parse_card_terminal(QString::fromLatin1(c.value));
  EXPECT_EQ(t.in_use(), c.in_use) << c.value;
  EXPECT_EQ(t.type, c.type) << c.value;
  EXPECT_EQ(t.port, c.port) << c.value;
  EXPECT_EQ(t.port_settings, QLatin1String(c.settings)) << c.value;
}

// For "3,2,9600,n,8,1" the type stays 3 and the port 2, but in_use() is false. "1,2" has no third
// field and is still in use, with empty settings.
INSTANTIATE_TEST_SUITE_P(
    Cases, settings_CardTerminal,
    ::testing::Values(TerminalCase{"0,2,9600,n,8,1", false, 0, 2, "9600,n,8,1"},  // off although a port is given
                      TerminalCase{"2,3,19200,e,7,1", true, 2, 3, "19200,e,7,1"},
                      TerminalCase{"1,0,9600,n,8,1", false, 1, 0, "9600,n,8,1"},  // no port
                      TerminalCase{"x,2,9600,n,8,1", false, 0, 2, "9600,n,8,1"},  // not a digit: off
                      TerminalCase{"1,x,9600,n,8,1", false, 1, 0, "9600,n,8,1"},
                      TerminalCase{"3,2,9600,n,8,1", false, 3, 2, "9600,n,8,1"},  // no such model
                      TerminalCase{"1,2", true, 1, 2, ""}, TerminalCase{"", false, 0, 0, ""}));

// Both the workstation ID used as key and the name are stored in CP949, so the file is searched
// for encoded bytes; the UTF-8 form of the same text would not be found.
TEST_F(settings_Module, DesignerNameRoundTripsAsCp949) {
  const QString cuser = QStringLiteral("김철수");
  ASSERT_TRUE(s::set_designer(cuser, QStringLiteral("똠방각하")));
  EXPECT_EQ(s::designer(cuser), QStringLiteral("똠방각하"));
  EXPECT_EQ(s::designer(QStringLiteral("front")), QString());
  const QByteArray file = contents("config.ini");
  EXPECT_TRUE(file.contains(velmo::cp949::encode(cuser) + "=" + velmo::cp949::encode(QStringLiteral("똠방각하"))));
  // Five syllables fit the designer's 10 bytes; a sixth does not.
  ASSERT_TRUE(s::set_designer(cuser, QStringLiteral("가나다라마바")));
  EXPECT_EQ(s::designer(cuser), QStringLiteral("가나다라마"));
}

// The address is one stored value with two parts. split_address cuts at the first "^", so a later
// one stays in the second part, and text without one is all first part. shop_id_text returns what
// was entered, "123", while shop_id gives the six-digit form of the same key.
TEST_F(settings_Module, ShopDataAndAddressParts) {
  ASSERT_TRUE(s::set_shop_name(QStringLiteral("벨모라 헤어")));
  ASSERT_TRUE(s::set_shop_address(s::join_address(QStringLiteral("서울시 강남구"), QStringLiteral("역삼동 1"))));
  ASSERT_TRUE(s::set_shop_id_text(QStringLiteral("123")));
  EXPECT_EQ(s::shop_name(), QStringLiteral("벨모라 헤어"));
  EXPECT_EQ(s::split_address(s::shop_address()),
            std::make_pair(QStringLiteral("서울시 강남구"), QStringLiteral("역삼동 1")));
  EXPECT_EQ(s::shop_id_text(), QStringLiteral("123"));
  EXPECT_EQ(s::shop_id(), QStringLiteral("000123"));
  EXPECT_EQ(s::split_address(QStringLiteral("한 줄 주소")), std::make_pair(QStringLiteral("한 줄 주소"), QString()));
  EXPECT_EQ(s::split_address(QStringLiteral("a^b^c")), std::make_pair(QStringLiteral("a"), QStringLiteral("b^c")));
  ASSERT_TRUE(s::set_area_code(QStringLiteral("02345")));
  EXPECT_EQ(s::area_code(), QStringLiteral("0234"));  // 4 characters read
}

// The support lines are laid out as raw file text here, with the name in CP949, to show that the
// getters read a file they did not write.
TEST_F(settings_Module, SupportLinesComeWithTheInstallation) {
  put("[A/S]\r\nName=" + velmo::cp949::encode(QStringLiteral("벨모라 지원센터")) +
      "\r\nTel=02-555-0190\r\nWeb=www.help.example\r\n");
  EXPECT_EQ(s::support_name(), QStringLiteral("벨모라 지원센터"));
  EXPECT_EQ(s::support_tel(), QStringLiteral("02-555-0190"));
  EXPECT_EQ(s::support_web(), QStringLiteral("www.help.example"));
}

// Each choice has a section of its own with the workstation as key, so setting lexp0 leaves lexp1
// empty. The checks on the raw files fix which file holds which choice; the getters alone would
// pass even if two choices changed files together.
TEST_F(settings_Module, ExpenseChoicesAndTheirFiles) {
  const QString cuser = QStringLiteral("front");
  ASSERT_TRUE(s::set_lexp0(cuser, QStringLiteral("23")));
  ASSERT_TRUE(s::set_lexp3(cuser, QStringLiteral("1")));
  ASSERT_TRUE(s::set_lexp4(cuser, QStringLiteral("101")));
  ASSERT_TRUE(s::set_krinp_pdf_path(cuser, QStringLiteral("/tmp/보고서.pdf")));
  EXPECT_EQ(s::lexp0(cuser), QStringLiteral("23"));
  EXPECT_EQ(s::lexp1(cuser), QString());
  EXPECT_EQ(s::lexp3(cuser), QStringLiteral("1"));
  EXPECT_EQ(s::lexp4(cuser), QStringLiteral("101"));
  EXPECT_EQ(s::krinp_pdf_path(cuser), QStringLiteral("/tmp/보고서.pdf"));
  // lexp4 and the print program's key live in krin.ini, the others in config.ini.
  EXPECT_FALSE(contents("config.ini").contains("[lexp4]"));
  EXPECT_TRUE(contents("krin.ini").contains("[lexp4]"));
  EXPECT_TRUE(contents("krin.ini").contains("[krinp]"));
  EXPECT_TRUE(contents("config.ini").contains("[lexp0]"));

  // Positions count from 1: in "23" position 1 gives 2 and position 2 gives 3. A position past the
  // end gives 0, the same as a character that is no digit.
  EXPECT_EQ(s::choice_digit(QStringLiteral("23"), 1), 2);
  EXPECT_EQ(s::choice_digit(QStringLiteral("23"), 2), 3);
  EXPECT_EQ(s::choice_digit(QStringLiteral("x3"), 1), 0);  // not a digit selects nothing
  EXPECT_EQ(s::choice_digit(QStringLiteral("2"), 2), 0);
  EXPECT_EQ(s::choice_digit(QString(), 1), 0);
}

// Setting the modem for one workstation does not change the default that another one gets.
TEST_F(settings_Module, UpdateSequenceAndModem) {
  ASSERT_TRUE(s::set_update_sequence(QStringLiteral("17")));
  EXPECT_EQ(s::update_sequence(), QStringLiteral("17"));
  ASSERT_TRUE(s::set_dial_modem_text(QStringLiteral("front"), QStringLiteral("3,2400,n,8,1")));
  EXPECT_EQ(s::dial_modem_text(QStringLiteral("front")), QStringLiteral("3,2400,n,8,1"));
  EXPECT_EQ(s::dial_modem_text(QStringLiteral("back")), QStringLiteral("4,9600,n,8,1"));
}

// The row key has fixed columns: two bytes of prefix, 20 bytes of workstation ID filled with
// blanks, then the window name. The width counts CP949 bytes, so three syllables take 6 and 14
// blanks follow. An ID of 11 syllables, 22 bytes, is cut to 10; without the cut the window name
// would move out of its column.
TEST(settings_ConfigRows, StoredForms) {
  const std::string key = s::window_row_key(QStringLiteral("홍길동"), QStringLiteral("posddd"));
  EXPECT_EQ(key, "y " + velmo::cp949::to_std(QStringLiteral("홍길동")) + std::string(14, ' ') + "posddd");
  EXPECT_EQ(key.size(), 2u + 20u + 6u);
  // A workstation ID longer than 20 bytes is cut, never half a syllable.
  const std::string long_key = s::window_row_key(QStringLiteral("가나다라마바사아자차카"), QStringLiteral("lwkr"));
  EXPECT_EQ(long_key.substr(2, 20), velmo::cp949::to_std(QStringLiteral("가나다라마바사아자차")));
  // An edge is stored right-aligned in four characters, and a number too wide for them becomes
  // 9999. Reading back uses the first four characters only: " -81234" is read as " -81", and
  // blanks count as 0.
  EXPECT_EQ(s::edge_text(12), "  12");
  EXPECT_EQ(s::edge_text(-8), "  -8");
  EXPECT_EQ(s::edge_text(123456), "9999");
  EXPECT_EQ(s::edge_value("  12    "), 12);
  EXPECT_EQ(s::edge_value(" -81234"), -81);
  EXPECT_EQ(s::edge_value("    "), 0);
  EXPECT_EQ(s::postal_row_name(2), QStringLiteral("우편번호2"));
  EXPECT_EQ(s::postal_row_default(1).item2, QStringLiteral(" 1"));
  EXPECT_EQ(s::postal_row_default(3).item2, QStringLiteral("  1"));
  // There is no default for row 4, so it comes back as an empty row.
  EXPECT_EQ(s::postal_row_default(4), s::PostalRow{});
}

// Both workstations store a position for the same window name, so a store keyed by window alone
// would return 30, 40 for both. Postal row 5 does not exist and is refused.
TEST(settings_ConfigRows, MemoryRowsKeepWorkstationsApart) {
  s::MemoryConfigRows rows;
  EXPECT_FALSE(rows.window_position(QStringLiteral("a"), QStringLiteral("member1")).has_value());
  ASSERT_TRUE(rows.set_window_position(QStringLiteral("a"), QStringLiteral("member1"), {10, 20}));
  ASSERT_TRUE(rows.set_window_position(QStringLiteral("b"), QStringLiteral("member1"), {30, 40}));
  EXPECT_EQ(*rows.window_position(QStringLiteral("a"), QStringLiteral("member1")), (s::WindowPosition{10, 20}));
  EXPECT_EQ(*rows.window_position(QStringLiteral("b"), QStringLiteral("member1")), (s::WindowPosition{30, 40}));
  EXPECT_FALSE(rows.set_postal_row(5, {}));
}

}  // namespace
