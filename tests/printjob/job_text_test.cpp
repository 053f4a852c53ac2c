// The job text file as bytes, and reading it back by the field rule.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/cp949.h"
#include "printjob/job_kinds.h"
#include "printjob/job_text.h"

namespace pj = velmo::printjob;

namespace {

// Checks the job text in both directions: settle_text and exprep_text fill a JobText,
// compose_job_text and write_job_text turn it into bytes, and read_value, field and parse_title
// take it apart again. The format is an ini section with CRLF line ends, whose values are fields
// that each end in a semicolon, with Hangul in cp949. Written output is compared as whole byte
// strings, so a lost separator or a changed line end fails a test.
QByteArray cp949(const char* utf8) { return velmo::cp949::encode(QString::fromUtf8(utf8)); }

// Gives an empty array when the file cannot be opened, which then fails the comparison with the
// expected text.
QByteArray read_all(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

TEST(printjob_text, SettlementFileIsWrittenByteForByte) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pddesk1.txt");
  const pj::JobText job = pj::settle_text(1, QString::fromUtf8("매출현황(직원별:매출)"),
                                          QString::fromUtf8("기간:2024.03.01~2024.03.31"), QString());
  ASSERT_TRUE(pj::write_job_text(path, job));

  // The empty bounds text still gets its separator, so Line1 ends in two semicolons and keeps
  // three fields.
  const QByteArray expected = "[PrintData]\r\nTitle=settle1;preview;;\r\nLine1=" + cp949("매출현황(직원별:매출)") + ";" +
                              cp949("기간:2024.03.01~2024.03.31") + ";;\r\n";
  EXPECT_EQ(read_all(path), expected);
  // The Hangul really is the Windows code page: 매 is B8 C5.
  EXPECT_TRUE(read_all(path).contains(QByteArray::fromHex("b8c5c3e2")));
}

// The kind number 2 turns up in the form name settle2. The commas inside the amounts are plain
// text and do not split the field.
TEST(printjob_text, CustomerStatementWithBounds) {
  const pj::JobText job = pj::settle_text(2, QString::fromUtf8("고객현황(매상액:매출)"), QString::fromUtf8("기간:2024.01.01"),
                                          QString::fromUtf8("매상액:500,000이하~100,000이상"));
  EXPECT_EQ(pj::compose_job_text(job), "[PrintData]\r\nTitle=settle2;preview;;\r\nLine1=" + cp949("고객현황(매상액:매출)") +
                                           ";" + cp949("기간:2024.01.01") + ";" + cp949("매상액:500,000이하~100,000이상") +
                                           ";\r\n");
}

TEST(printjob_text, ExpenseReportFiles) {
  // The first flag chooses preview or print; the other three become 1 or 0 in fields 2 to 4 of
  // Line1. So true, false, true gives ;1;0;1;; with an empty field at each end. Line2 is written
  // as seven empty fields.
  EXPECT_EQ(pj::compose_job_text(pj::exprep_text(true, true, false, true)),
            QByteArray("[PrintData]\r\nTitle=exprep1;preview;;\r\nLine1=;1;0;1;;\r\nLine2=;;;;;;;\r\n"));
  EXPECT_EQ(pj::compose_job_text(pj::exprep_text(false, false, true, false)),
            QByteArray("[PrintData]\r\nTitle=exprep1;print;;\r\nLine1=;0;1;0;;\r\nLine2=;;;;;;;\r\n"));
}

TEST(printjob_text, PrinterNameIsWrittenInTheTitle) {
  // No lines are set on this job, so the section holds the Title alone.
  pj::JobText job;
  job.form = "bill1";
  job.mode = "print";
  job.printer = QString::fromUtf8("카운터 프린터");
  EXPECT_EQ(pj::compose_job_text(job), "[PrintData]\r\nTitle=bill1;print;" + cp949("카운터 프린터") + ";\r\n");
}

// Characters are replaced one for one: CR LF turns into two blanks, and the empty third field
// still adds its semicolon.
TEST(printjob_text, FieldsNeverCarrySeparatorsOrLineBreaks) {
  // A ';' would shift every later field and a line break would end the
  // value; both become blanks.
  EXPECT_EQ(pj::join_fields({"a;b", "c\r\nd", ""}), QString("a b;c  d;;"));
}

// Fields count from 1, and a field exists only if its own semicolon closes it. In "a;b" field 1 is
// a, but field 2 reads as empty.
TEST(printjob_text, FieldRule) {
  struct Case {
    const char* value;
    int k;
    const char* expected;
  } cases[] = {
      {"settle1;preview;;", 1, "settle1"},
      {"settle1;preview;;", 2, "preview"},
      {"settle1;preview;;", 3, ""},
      {"settle1;preview;;", 4, ""},   // no fourth ";"
      {"a;b", 2, ""},                 // the last field lacks its ";"
      {"a;b;tail", 3, ""},            // text after the last ";" is ignored
      {";1;0;1;;", 1, ""},
      {";1;0;1;;", 2, "1"},
      {";1;0;1;;", 4, "1"},
      {";1;0;1;;", 5, ""},
      {"", 1, ""},
      {"x;", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pj::field(QByteArray(c.value), c.k), QByteArray(c.expected)) << c.value << " field " << c.k;
}

// Blanks around the printer name go, while the one inside it stays.
TEST(printjob_text, TitleSplitsAndTrimsThePrinter) {
  const pj::Title t = pj::parse_title("exprep1;print;  Office Laser  ;");
  EXPECT_EQ(t.form, QByteArray("exprep1"));
  EXPECT_EQ(t.mode, QByteArray("print"));
  EXPECT_EQ(t.printer, QString("Office Laser"));

  // An empty value yields empty parts, so a caller can parse the result of a failed read without a
  // special case.
  const pj::Title none = pj::parse_title("");
  EXPECT_TRUE(none.form.isEmpty());
  EXPECT_TRUE(none.printer.isEmpty());
}

TEST(printjob_text, ReadingGoesThroughTheIniRules) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pddesk1.txt");
  ASSERT_TRUE(pj::write_job_text(path, pj::exprep_text(true, true, true, false)));
  EXPECT_EQ(pj::read_value(path, "Title"), QByteArray("exprep1;preview;;"));
  EXPECT_EQ(pj::read_value(path, "Line1"), QByteArray(";1;1;0;;"));
  EXPECT_EQ(pj::read_value(path, "line2"), QByteArray(";;;;;;;"));  // keys without regard to case
  // An absent key and an absent file both read as empty, so the result does not tell them apart.
  EXPECT_TRUE(pj::read_value(path, "Line3").isEmpty());
  EXPECT_TRUE(pj::read_value(dir.filePath("missing.txt"), "Title").isEmpty());
}

TEST(printjob_text, ValueIsReadToAtMost199Bytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pddesk1.txt");
  // 40 fields of "abcd;" = 200 bytes; byte 200 (the 40th ";") is lost, so
  // field 40 reads as empty while field 39 is whole.
  QByteArray value;
  for (int i = 0; i < 40; ++i) value += "abcd;";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[PrintData]\r\nLine1=" + value + "\r\n");
  // Closing flushes the buffered bytes; read_value opens the file anew by its path.
  f.close();

  const QByteArray read = pj::read_value(path, "Line1");
  EXPECT_EQ(read.size(), 199);
  // Field 39 is closed by byte 195. Bytes 196 to 199 hold the last abcd, which has no semicolon
  // left and so does not count as a field.
  EXPECT_EQ(pj::field(read, 39), QByteArray("abcd"));
  EXPECT_EQ(pj::field(read, 40), QByteArray());
}

// The second argument is the prefix. An empty prefix matches nothing here, unlike
// QByteArray::startsWith.
TEST(printjob_text, BeginsWith) {
  EXPECT_TRUE(pj::begins_with("settle2", "settle"));
  EXPECT_TRUE(pj::begins_with("preview", "preview"));
  EXPECT_FALSE(pj::begins_with("settl", "settle"));
  EXPECT_FALSE(pj::begins_with("", "settle"));
  EXPECT_FALSE(pj::begins_with("settle1", ""));
}
