// The settings form's rules over a real config.ini in a scratch program
// folder: what each group and entry shows, and what leaving a box writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "settings/form/settings_form.h"
#include "settings/ini.h"
#include "settings/settings.h"

namespace {

using velmo::SettingsForm;
using Group = SettingsForm::Group;
namespace s = velmo::settings;

// Checks SettingsForm without any window: a test chooses a group and an entry, sets a box's text
// and calls leave_value or leave_second, which stand for the focus leaving that box. Expected
// values are then read from the form or back from config.ini. Shop entries are keys shared by all
// workstations, while card terminal and modem settings are stored under the workstation's name,
// here kDesk. Choosing a card terminal writes at once; shop and modem boxes are written only when
// left.
const QString kDesk = QStringLiteral("desk1");

class SettingsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the program folder is set and put back in TearDown, which runs before dir_ is
    // destroyed, so the process does not stay in a folder about to be removed.
    saved_ = QDir::currentPath();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(velmo::set_program_folder(dir_.path()));
  }
  void TearDown() override { QDir::setCurrent(saved_); }

  // The stored value of a key, as bytes decoded.
  static QString stored(const char* section, const QString& key) {
    // Goes to the file through ini::read and not through the form or the settings getters, so a
    // default supplied by those cannot hide a missing key. Section keys can be workstation names,
    // hence the encoding of the key too.
    return velmo::cp949::decode(
        velmo::ini::read(s::config_ini(), section, velmo::cp949::encode(key), 200));
  }
  static void store(const char* section, const QString& key, const QString& value) {
    ASSERT_TRUE(velmo::ini::write(s::config_ini(), section, velmo::cp949::encode(key), velmo::cp949::encode(value)));
  }

  QTemporaryDir dir_;
  QString saved_;
};

TEST_F(SettingsFormTest, OpensOnTheShopGroupWithTheShopIdEntry) {
  store("ThisShop", "ID", "4711");
  SettingsForm f(kDesk);
  f.choose_group(Group::shop);
  EXPECT_EQ(f.entry(), 0);
  EXPECT_EQ(f.value(), QStringLiteral("4711"));
  EXPECT_TRUE(f.value_shown());
  EXPECT_FALSE(f.second_shown());
  EXPECT_TRUE(f.entries_shown());
  EXPECT_EQ(f.explanation(), QString());
  EXPECT_EQ(SettingsForm::entry_names(Group::shop).size(), 10);
  EXPECT_EQ(SettingsForm::entry_names(Group::shop)[7], QStringLiteral("주소"));
}

// Each shop entry reads its own key, cut to the longest value its readers
// take in, and writes the box when it is left (blanks after the text kept,
// blanks before it dropped, as the Windows profile functions write).
struct ShopEntryCase {
  // Position in entry_names(Group::shop), as passed to choose_entry.
  int entry;
  const char* key;
  // Longest value shown, in bytes; the test fills it with the digit 7, where one character is one
  // byte.
  int longest;
};

TEST_F(SettingsFormTest, EachShopEntryReadsAndWritesItsKey) {
  // Entry 7, the address, is left out because it is split over two boxes and has tests of its own.
  const ShopEntryCase cases[] = {{0, "ID", 10},    {1, "Name1", 30}, {2, "Code1", 20}, {3, "Name2", 10},
                                 {4, "DDD", 4},    {5, "Tel", 20},   {6, "Post", 7},   {8, "Code2", 30},
                                 {9, "Code3", 30}};
  for (const ShopEntryCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Five characters more than fit: for ID 15 sevens are stored and the box must show 10.
    store("ThisShop", c.key, QString(c.longest + 5, u'7'));
    SettingsForm f(kDesk);
    f.choose_group(Group::shop);
    f.choose_entry(c.entry);
    EXPECT_EQ(f.value(), QString(c.longest, u'7'));
    f.set_value(QStringLiteral(" 새값 "));
    f.leave_value();
    EXPECT_EQ(stored("ThisShop", c.key), QStringLiteral(" 새값 ").trimmed());  // the file drops outer blanks
    // Looks at the raw bytes because ini::read strips blanks around a value and could not show
    // whether the trailing one was written.
    QFile file(s::config_ini());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Written as the Windows profile functions write it: blanks before the
    // value dropped, blanks after it kept.
    EXPECT_TRUE(file.readAll().contains(QByteArray(c.key) + "=" + velmo::cp949::encode("새값") + " "))
        << "the box is written unchanged";
  }
}

TEST_F(SettingsFormTest, MissingShopKeyGivesAnEmptyBoxAndLeavingItWritesItAnyway) {
  SettingsForm f(kDesk);
  f.choose_group(Group::shop);
  f.choose_entry(1);
  EXPECT_EQ(f.value(), QString());
  // Leaving writes even though nothing was typed: the form does not compare the box with what it
  // loaded, so an absent key becomes an empty one.
  f.leave_value();
  QFile file(s::config_ini());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("Name1="));
}

TEST_F(SettingsFormTest, AddressInTwoPartsShowsBothAndLeavingTheSecondKeepsTheFirst) {
  // The key has to be spelled exactly as the form reads it, or the boxes would stay empty.
  store("ThisShop", "Adresss", QStringLiteral("서울 강남구 역삼동^123-4 2층"));
  SettingsForm f(kDesk);
  f.choose_group(Group::shop);
  f.choose_entry(7);
  EXPECT_EQ(f.value(), QStringLiteral("서울 강남구 역삼동"));
  EXPECT_EQ(f.second(), QStringLiteral("123-4 2층"));
  EXPECT_TRUE(f.second_shown());
  f.set_second(QStringLiteral("55 3층"));
  f.leave_second();
  // Both parts share one key, so leaving either box writes the two joined by "^"; the untouched
  // part comes from the other box.
  EXPECT_EQ(stored("ThisShop", "Adresss"), QStringLiteral("서울 강남구 역삼동^55 3층"));

  // The first box is written trimmed, the second as typed.
  f.set_value(QStringLiteral("부산 해운대구  "));
  f.leave_value();
  EXPECT_EQ(stored("ThisShop", "Adresss"), QStringLiteral("부산 해운대구^55 3층"));

  // Another entry hides the second box again.
  f.choose_entry(8);
  EXPECT_FALSE(f.second_shown());
  EXPECT_EQ(f.second(), QString());
}

TEST_F(SettingsFormTest, AddressWithoutCaretIsAllFirstPart) {
  store("ThisShop", "Adresss", QStringLiteral("대구 중구"));
  SettingsForm f(kDesk);
  f.choose_group(Group::shop);
  f.choose_entry(7);
  EXPECT_EQ(f.value(), QStringLiteral("대구 중구"));
  EXPECT_EQ(f.second(), QString());
  f.leave_second();
  // The caret is written even when the second part is empty, so an address stored without one
  // gains it here.
  EXPECT_EQ(stored("ThisShop", "Adresss"), QStringLiteral("대구 중구^"));
}

// What the card terminal group shows for a stored value, and what opening it
// writes back at once.
struct TerminalCase {
  // The type, a comma, then the port and line settings: "2,3,9600,n,8,1" is type 2 with the box
  // text "3,9600,n,8,1".
  const char* stored;  // nullptr: no key
  // The list position equals the stored type; an unknown type such as 7 or x falls back to 0.
  int entry;
  const char* box;
  // False for entry 0, no terminal; the box then still holds its text, which is needed for
  // writing.
  bool box_shown;
  // The entry, a comma and the box text, so "7,2,9600,n,8,1" turns into "0,2,9600,n,8,1".
  const char* written;
};

TEST_F(SettingsFormTest, CardTerminalGroupShowsAndWritesTheStoredChoice) {
  const TerminalCase cases[] = {
      {nullptr, 0, "2,9600,n,8,1", false, "0,2,9600,n,8,1"},
      {"2,3,9600,n,8,1", 2, "3,9600,n,8,1", true, "2,3,9600,n,8,1"},
      {"1,2,19200,e,7,1", 1, "2,19200,e,7,1", true, "1,2,19200,e,7,1"},
      {"0,5,9600,n,8,1", 0, "5,9600,n,8,1", false, "0,5,9600,n,8,1"},
      // A type the list does not hold reads as no terminal.
      {"x,2,9600,n,8,1", 0, "2,9600,n,8,1", false, "0,2,9600,n,8,1"},
      {"7,2,9600,n,8,1", 0, "2,9600,n,8,1", false, "0,2,9600,n,8,1"},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // Each case needs a fresh file, above all the one without a key, which must not find a value
    // left by another case.
    QFile::remove(s::config_ini());
    if (c.stored) store("BounusM/C", kDesk, QString::fromLatin1(c.stored));
    SettingsForm f(kDesk);
    f.choose_group(Group::shop);
    f.choose_group(Group::card);
    EXPECT_EQ(f.entry(), c.entry);
    EXPECT_EQ(f.value(), QString::fromLatin1(c.box));
    EXPECT_EQ(f.value_shown(), c.box_shown);
    EXPECT_FALSE(f.second_shown());
    EXPECT_EQ(f.explanation(), QStringLiteral("보너스카드 리더기와의 통신을 설정합니다."));
    EXPECT_EQ(s::card_terminal_text(kDesk), QString::fromLatin1(c.written));
  }
}

TEST_F(SettingsFormTest, ChoosingATerminalWritesAtOnceKeepingPortAndSettings) {
  SettingsForm f(kDesk);
  f.choose_group(Group::card);
  f.choose_entry(1);
  EXPECT_EQ(s::card_terminal_text(kDesk), QStringLiteral("1,2,9600,n,8,1"));
  EXPECT_TRUE(f.value_shown());
  f.set_value(QStringLiteral(" 3,9600,n,8,1 "));
  // The blanks around the box text are dropped before the type is put in front, giving
  // "1,3,9600,n,8,1".
  f.leave_value();
  EXPECT_EQ(s::card_terminal_text(kDesk), QStringLiteral("1,3,9600,n,8,1"));
  EXPECT_TRUE(s::card_terminal(kDesk).in_use());
  f.choose_entry(2);
  EXPECT_EQ(s::card_terminal_text(kDesk), QStringLiteral("2,3,9600,n,8,1"));
  f.choose_entry(0);
  // Choosing no terminal changes only the type. Port 3 stays stored, so a later choice of a
  // terminal finds it again.
  EXPECT_EQ(s::card_terminal_text(kDesk), QStringLiteral("0,3,9600,n,8,1"));
  EXPECT_FALSE(f.value_shown());
  EXPECT_FALSE(s::card_terminal(kDesk).in_use());
}

TEST_F(SettingsFormTest, ShopGroupAfterNoTerminalShowsTheValueBoxAgain) {
  SettingsForm f(kDesk);
  f.choose_group(Group::card);
  // Makes sure that the box really is hidden first; otherwise the check after the change of group
  // would prove nothing.
  ASSERT_FALSE(f.value_shown());
  f.choose_group(Group::shop);
  EXPECT_TRUE(f.value_shown());
  EXPECT_EQ(f.entry(), 0);
}

TEST_F(SettingsFormTest, TwoWorkstationsKeepTheirOwnTerminal) {
  // Port 4 differs from the default port 2 that desk1 gets, so a value written under the wrong
  // workstation would show.
  store("BounusM/C", "desk2", "2,4,9600,n,8,1");
  SettingsForm f(kDesk);
  f.choose_group(Group::card);
  f.choose_entry(1);
  EXPECT_EQ(s::card_terminal_text(kDesk), QStringLiteral("1,2,9600,n,8,1"));
  EXPECT_EQ(s::card_terminal_text("desk2"), QStringLiteral("2,4,9600,n,8,1"));
}

TEST_F(SettingsFormTest, ModemGroupWritesOnlyWhenTheBoxIsLeft) {
  SettingsForm f(kDesk);
  f.choose_group(Group::modem);
  EXPECT_FALSE(f.entries_shown());
  EXPECT_EQ(f.value(), QStringLiteral("4,9600,n,8,1"));
  EXPECT_EQ(f.explanation(), QStringLiteral("자동전화걸기용 모뎀과의 통신을 설정합니다."));
  // The text shown above is a default for a missing key. Opening this group must not store it,
  // unlike the card terminal group.
  EXPECT_FALSE(QFile::exists(s::config_ini()));
  f.set_value(QStringLiteral("3,2400,n,8,1 "));
  f.leave_value();
  EXPECT_EQ(stored("DialM/D", kDesk), QStringLiteral("3,2400,n,8,1"));
  // Choosing the group again loads the box from the file, so this checks the way back as well.
  f.choose_group(Group::modem);
  EXPECT_EQ(f.value(), QStringLiteral("3,2400,n,8,1"));
}

TEST_F(SettingsFormTest, LeavingTheSecondBoxOutsideTheAddressWritesNothing) {
  SettingsForm f(kDesk);
  f.choose_group(Group::shop);
  // The form is on entry 0, which has no second part. leave_second must then do nothing, or it
  // would store an address nobody entered.
  f.set_second(QStringLiteral("x"));
  f.leave_second();
  EXPECT_FALSE(QFile::exists(s::config_ini()));
}

}  // namespace
