// The INI operations on real files: what reads as absent, capacities, case,
// and a write that leaves every other line as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "../common/print_qt.h"
#include "common/cp949.h"
#include "settings/ini.h"

namespace {

using velmo::ini::read;
using velmo::ini::write;

// Gives each test a temporary folder of its own, made with the fixture and removed with it, so no
// test finds a config.ini left by another.
class settings_Ini : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString file(const char* name = "config.ini") const { return dir_.path() + u'/' + QLatin1String(name); }
  // Replaces the whole file. It is opened without the Text flag, so line ends reach the disk
  // exactly as the test spells them.
  void put(const QByteArray& text, const char* name = "config.ini") const {
    QFile f(file(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // The marker "<missing>" keeps a file that is not there apart from an empty one, so a comparison
  // with expected text fails visibly in the first case.
  QByteArray contents(const char* name = "config.ini") const {
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir_;
};

// The first read happens before put(), so it covers the missing file. The later reads use a file
// in which Tel exists only under [Other], which shows that the search for a key stops at the end
// of its section.
TEST_F(settings_Ini, MissingFileSectionKeyAndEmptyValueAllReadAsAbsent) {
  EXPECT_EQ(read(file(), "ThisShop", "ID", 10), QByteArray());
  put("[ThisShop]\r\nID=\r\nName1 =   \r\n[Other]\r\nTel=1\r\n");
  EXPECT_EQ(read(file(), "ThisShop", "ID", 10), QByteArray());     // empty value
  EXPECT_EQ(read(file(), "ThisShop", "Name1", 10), QByteArray());  // blanks only
  EXPECT_EQ(read(file(), "ThisShop", "Tel", 10), QByteArray());    // key of another section
  EXPECT_EQ(read(file(), "Nowhere", "Tel", 10), QByteArray());
  EXPECT_EQ(read(file(), "Other", "Tel", 10), QByteArray("1"));
}

// Blanks count for as little as case: the stored line "  id = 123 " gives "123", and blanks around
// the names passed in are dropped as well.
TEST_F(settings_Ini, SectionsAndKeysMatchWithoutRegardToCase) {
  put("[thisshop]\r\n  id = 123 \r\n");
  EXPECT_EQ(read(file(), "ThisShop", "ID", 10), QByteArray("123"));
  EXPECT_EQ(read(file(), "THISSHOP", "Id", 10), QByteArray("123"));
  EXPECT_EQ(read(file(), " ThisShop ", " ID ", 10), QByteArray("123"));
}

// The second bytes, 63 and 43, are the ASCII codes of "c" and "C". Folding case byte by byte would
// make the two keys equal and hand one workstation the value of another.
TEST_F(settings_Ini, TheSecondByteOfASyllableIsNotCaseFolded) {
  // Workstation IDs are often Korean. 똠 is 8C 63; 8C 43 is another syllable.
  ASSERT_TRUE(write(file(), "Designer", "\x8C\x63", "kim"));
  EXPECT_EQ(read(file(), "Designer", "\x8C\x63", 11), QByteArray("kim"));
  EXPECT_EQ(read(file(), "Designer", "\x8C\x43", 11), QByteArray());
}

TEST_F(settings_Ini, CapacityCutsToOneLessAndNeverSplitsASyllable) {
  put("[CourseMenu]\r\n1=abcdefghijklmnopqrstuvwxyz1234\r\n2=" +
      velmo::cp949::encode(QStringLiteral("가나다라마바사아자차카타파하가")) + "\r\n3=a" +
      velmo::cp949::encode(QStringLiteral("가나다라마바사아자차카타")) + "\r\n");
  EXPECT_EQ(read(file(), "CourseMenu", "1", 25), QByteArray("abcdefghijklmnopqrstuvwx"));
  EXPECT_EQ(velmo::cp949::decode(read(file(), "CourseMenu", "2", 25)), QStringLiteral("가나다라마바사아자차카타"));
  // "a" and 11 syllables take 23 bytes; the 12th would need bytes 24 and 25.
  EXPECT_EQ(velmo::cp949::decode(read(file(), "CourseMenu", "3", 25)), QStringLiteral("a가나다라마바사아자차카"));
  // A capacity of 1 has room for the closing NUL alone, and 0 has not even that; both must give an
  // empty value, without the subtraction of one wrapping round.
  EXPECT_EQ(read(file(), "CourseMenu", "1", 1), QByteArray());
  EXPECT_EQ(read(file(), "CourseMenu", "1", 0), QByteArray());
}

TEST_F(settings_Ini, AValueEndsAtItsFirstNul) {
  // The length is passed because a plain C string would end at the first NUL and the rest of the
  // text would never reach the file.
  put(QByteArray("[ThisShop]\r\nName1=abc\0def\r\nName2=\0x\r\n", 38));
  EXPECT_EQ(read(file(), "ThisShop", "Name1", 31), QByteArray("abc"));
  EXPECT_EQ(read(file(), "ThisShop", "Name2", 31), QByteArray());
}

// Quotes go only as a matching pair around the whole value, double or single. Tel has an opening
// quote without a closing one, and Note ends with a quote but does not begin with one, so both
// stay as stored.
TEST_F(settings_Ini, QuotesAroundAValueAreDropped) {
  put("[A/S]\r\nWeb=\"www.help.example\"\r\nName='x'\r\nTel=\"02\r\nNote=a\"b\"\r\n");
  EXPECT_EQ(read(file(), "A/S", "Web", 50), QByteArray("www.help.example"));
  EXPECT_EQ(read(file(), "A/S", "Name", 50), QByteArray("x"));
  EXPECT_EQ(read(file(), "A/S", "Tel", 50), QByteArray("\"02"));  // not a pair
  EXPECT_EQ(read(file(), "A/S", "Note", 50), QByteArray("a\"b\""));
}

// A semicolon makes a comment even after leading blanks, as in "  ; z=2". The first line must not
// be found as "x", nor under the key ";x" with its semicolon.
TEST_F(settings_Ini, CommentsAndLinesWithoutEqualsAreNoValues) {
  put("[A]\r\n;x=1\r\ny\r\n  ; z=2\r\n");
  EXPECT_EQ(read(file(), "A", ";x", 10), QByteArray());
  EXPECT_EQ(read(file(), "A", "x", 10), QByteArray());
  EXPECT_EQ(read(file(), "A", "y", 10), QByteArray());
  EXPECT_EQ(read(file(), "A", "z", 10), QByteArray());
}

// The first equals sign ends the key and the later ones belong to the value, so the value needs no
// escaping when it is written.
TEST_F(settings_Ini, AValueMayHoldEqualsSigns) {
  ASSERT_TRUE(write(file(), "A", "k", "a=b=c"));
  EXPECT_EQ(read(file(), "A", "k", 20), QByteArray("a=b=c"));
  EXPECT_EQ(contents(), QByteArray("[A]\r\nk=a=b=c\r\n"));
}

// A new file gets CRLF line ends. Key 2 joins the section that is already there, while ThisShop
// gets a header of its own at the end.
TEST_F(settings_Ini, FirstWriteCreatesTheFile) {
  ASSERT_FALSE(QFileInfo::exists(file()));
  ASSERT_TRUE(write(file(), "CourseMenu", "1", "cut"));
  EXPECT_EQ(contents(), QByteArray("[CourseMenu]\r\n1=cut\r\n"));
  ASSERT_TRUE(write(file(), "CourseMenu", "2", "perm"));
  ASSERT_TRUE(write(file(), "ThisShop", "ID", "42"));
  EXPECT_EQ(contents(), QByteArray("[CourseMenu]\r\n1=cut\r\n2=perm\r\n[ThisShop]\r\nID=42\r\n"));
  // Only the file itself is left: nothing written aside, no lock.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("config.ini")});
}

// The replaced line keeps its key as stored, "Name1", though the call says "name1", and its value
// loses the old blanks. The new Tel goes in before the blank line that closes the section, and the
// Tel under [A/S] is not touched, since a key counts only within its section.
TEST_F(settings_Ini, AWriteKeepsEveryOtherLineByteForByte) {
  const QByteArray before =
      "; shipped settings\r\n"
      "[ThisShop]\r\n"
      "ID = 000123   ; keep\r\n"
      "Name1=  가게  \r\n"
      "\r\n"
      "; the support provider\r\n"
      "[A/S]\r\n"
      "Tel=02-1234\r\n"
      "\r\n"
      "[BounusM/C]\r\n"
      "front=1,2,9600,n,8,1\r\n";
  put(before);
  ASSERT_TRUE(write(file(), "thisshop", "name1", "새 가게"));  // replace, any case
  ASSERT_TRUE(write(file(), "ThisShop", "Tel", "02-555"));     // new key at the end of its section
  ASSERT_TRUE(write(file(), "Designer", "front", "kim"));      // new section at the end
  const QByteArray after =
      "; shipped settings\r\n"
      "[ThisShop]\r\n"
      "ID = 000123   ; keep\r\n"
      "Name1=새 가게\r\n"
      "Tel=02-555\r\n"
      "\r\n"
      "; the support provider\r\n"
      "[A/S]\r\n"
      "Tel=02-1234\r\n"
      "\r\n"
      "[BounusM/C]\r\n"
      "front=1,2,9600,n,8,1\r\n"
      "[Designer]\r\n"
      "front=kim\r\n";
  EXPECT_EQ(contents(), after);
  // The value after "=" is read whole, comment text included.
  EXPECT_EQ(read(file(), "ThisShop", "ID", 20), QByteArray("000123   ; keep"));
}

// The last line, "y=2", has no line end. Adding w must first finish that line, or the result would
// be "y=2w=4". The line end used is the LF found in the file, not the CRLF of a new one.
TEST_F(settings_Ini, LineEndsOfTheFileAreKept) {
  put("[A]\nx=1\n[B]\ny=2");  // LF only, no final line end
  ASSERT_TRUE(write(file(), "A", "z", "3"));
  ASSERT_TRUE(write(file(), "B", "w", "4"));
  ASSERT_TRUE(write(file(), "C", "v", "5"));
  EXPECT_EQ(contents(), QByteArray("[A]\nx=1\nz=3\n[B]\ny=2\nw=4\n[C]\nv=5\n"));
}

// Names match without case, so [a] repeats [A]. Read and write must choose the same occurrence: if
// the write changed y in the later section, the next read would not find it.
TEST_F(settings_Ini, OnlyTheFirstOccurrenceOfARepeatedSectionCounts) {
  put("[A]\r\nx=1\r\n[B]\r\nx=9\r\n[a]\r\ny=2\r\n");
  EXPECT_EQ(read(file(), "A", "x", 10), QByteArray("1"));
  EXPECT_EQ(read(file(), "A", "y", 10), QByteArray());
  ASSERT_TRUE(write(file(), "A", "y", "3"));  // joins the first occurrence, and reads back
  EXPECT_EQ(read(file(), "A", "y", 10), QByteArray("3"));
  EXPECT_EQ(contents(), QByteArray("[A]\r\nx=1\r\ny=3\r\n[B]\r\nx=9\r\n[a]\r\ny=2\r\n"));
}

// The value is five syllables and a blank, 11 bytes in CP949, so capacity 12 is the smallest that
// returns it whole. The check on the file shows the bytes are stored as given, without conversion.
TEST_F(settings_Ini, Cp949BytesRoundTrip) {
  const QByteArray key = velmo::cp949::encode(QStringLiteral("홍길동"));
  const QByteArray value = velmo::cp949::encode(QStringLiteral("똠방각하 김"));
  ASSERT_TRUE(write(file(), "Designer", key, value));
  EXPECT_EQ(read(file(), "Designer", key, 12), value);
  EXPECT_TRUE(contents().contains("\r\n" + key + "=" + value + "\r\n"));
}

// CR and LF each become one blank, which is why two blanks stand before "[Designer]" in the value
// read back. Otherwise the text would open a section of its own and set front for another reader.
TEST_F(settings_Ini, ALineBreakInAValueCannotAddLines) {
  ASSERT_TRUE(write(file(), "ThisShop", "Name1", "a\r\n[Designer]\r\nfront=x"));
  EXPECT_EQ(read(file(), "Designer", "front", 11), QByteArray());
  EXPECT_EQ(read(file(), "ThisShop", "Name1", 50), QByteArray("a  [Designer]  front=x"));
  ASSERT_TRUE(write(file(), "ThisShop", "Tel", QByteArray("12\0" "34", 5)));
  EXPECT_EQ(read(file(), "ThisShop", "Tel", 50), QByteArray("12"));
}

// Each refused name would be read back as something else: "]" would end the header early, "="
// would move the end of the key, and a leading ";" or "[" would turn the line into a comment or a
// header. Blanks alone count as empty.
TEST_F(settings_Ini, MalformedNamesAreRefusedAndNothingChanges) {
  put("[A]\r\nx=1\r\n");
  const QByteArray before = contents();
  EXPECT_FALSE(write(file(), "", "x", "2"));
  EXPECT_FALSE(write(file(), "A", "", "2"));
  EXPECT_FALSE(write(file(), "A", "  ", "2"));
  EXPECT_FALSE(write(file(), "A]", "x", "2"));
  EXPECT_FALSE(write(file(), "A\r\nB", "x", "2"));
  EXPECT_FALSE(write(file(), "A", "x=y", "2"));
  EXPECT_FALSE(write(file(), "A", ";x", "2"));
  EXPECT_FALSE(write(file(), "A", "[x", "2"));
  EXPECT_EQ(contents(), before);
}

// A write may create the file but not the folders above it, and it has to report that through its
// result.
TEST_F(settings_Ini, AWriteIntoAMissingFolderFails) {
  EXPECT_FALSE(write(dir_.path() + QStringLiteral("/no/such/config.ini"), "A", "x", "1"));
}

TEST_F(settings_Ini, AnUnreadableFileIsNotReplaced) {
  // A folder where the file should be: it cannot be read, so nothing may be
  // written over it from an empty start.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("config.ini")));
  EXPECT_FALSE(write(file(), "A", "x", "1"));
  EXPECT_TRUE(QFileInfo(file()).isDir());
}

}  // namespace
