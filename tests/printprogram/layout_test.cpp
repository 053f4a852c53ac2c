// Reading layouts: the shipped ones, broken ones, missing ones.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "printprogram/layout.h"
#include "test_paths.h"

namespace pp = velmo::printprogram;

namespace {

// Tests the layout reader at two levels: parse_layout on text held in the test, and load_layout,
// which looks up a file by name in a reports folder. Both give either a Layout or a LayoutError,
// and the tests check which one they hold before reading it. The shipped layouts are read from the
// source tree, while broken and missing ones are staged in temporary folders.
QString shipped_reports() {
  return QDir(velmo::testing::source_dir()).filePath("src/printprogram/reports");
}

// The fatal assertion leaves just this helper; the calling test is marked as failed but continues.
// ASSERT is allowed here because the function returns void.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

TEST(printprogram_layout, ShippedLayoutsRead) {
  for (const char* name : {"st1", "exprep1"}) {
    auto loaded = pp::load_layout(shipped_reports(), name);
    // The streamed part is evaluated only when the assertion fails, so std::get<LayoutError> is
    // not reached for a layout that loaded, where it would throw.
    ASSERT_TRUE(std::holds_alternative<pp::Layout>(loaded))
        << name << ": " << std::get<pp::LayoutError>(loaded).to_string().toStdString();
    const pp::Layout& l = std::get<pp::Layout>(loaded);
    EXPECT_FALSE(l.columns.empty());
    EXPECT_EQ(l.page_size, QPageSize::A4);
  }
}

TEST(printprogram_layout, StatementsAndAttributes) {
  auto parsed = pp::parse_layout(QString::fromUtf8(R"(# comment
layout  title="결산서"   # trailing comment
page    size=A5 orientation=landscape margins=10,11,12,13
font    family="Nanum Gothic" size=9.5
table   row-height=6 header-shade=#102030 lines=none
heading text="{1,1} \"x\"" size=14 bold align=left after=2 every-page
column  field=NAME title="구분" width=40 align=center
column  field=price picture="{11,3}" suffix=" 원" ids=1,3 if="{1,4}=1&{1,2}!=0"
row     id=3 field=name match="^=+$" rule=double
row     id=2 hide if="{1,2}!=1"
row     bold shade=#eeeeee indent=3 line-above
footer  text="{page} / {pages}" align=right same-line keep-empty
empty   text="없음"
)"),
                                 "t");
  ASSERT_TRUE(std::holds_alternative<pp::Layout>(parsed)) << std::get<pp::LayoutError>(parsed).to_string().toStdString();
  const pp::Layout& l = std::get<pp::Layout>(parsed);
  EXPECT_EQ(l.title, QString::fromUtf8("결산서"));
  EXPECT_EQ(l.page_size, QPageSize::A5);
  EXPECT_EQ(l.orientation, QPageLayout::Landscape);
  // The layout text lists margins as top, right, bottom, left, but QMarginsF takes left, top,
  // right, bottom. So 10,11,12,13 becomes (13, 10, 11, 12).
  EXPECT_EQ(l.margins, QMarginsF(13, 10, 11, 12));
  EXPECT_EQ(l.font_family, QString("Nanum Gothic"));
  EXPECT_DOUBLE_EQ(l.font_size, 9.5);
  EXPECT_FALSE(l.row_lines);
  EXPECT_EQ(l.header_shade, QColor(0x10, 0x20, 0x30));
  ASSERT_EQ(l.heading.size(), 1u);
  // An escaped quote inside a quoted value does not end it and is stored without its backslash.
  EXPECT_EQ(l.heading[0].text, QString("{1,1} \"x\""));
  EXPECT_TRUE(l.heading[0].bold && l.heading[0].every_page);
  EXPECT_EQ(l.heading[0].align, pp::Align::left);
  ASSERT_EQ(l.columns.size(), 2u);
  EXPECT_EQ(l.columns[0].field, QString("name"));  // fields compare in lower case
  EXPECT_EQ(l.columns[0].align, pp::Align::center);
  EXPECT_EQ(l.columns[1].ids, (std::vector<int>{1, 3}));
  ASSERT_EQ(l.columns[1].when.terms.size(), 2u);
  // The & splits the condition into two terms, and != is kept as equal being false on the second.
  EXPECT_FALSE(l.columns[1].when.terms[1].equal);
  ASSERT_EQ(l.rows.size(), 3u);
  EXPECT_EQ(l.rows[0].rule, pp::Rule::double_);
  EXPECT_TRUE(l.rows[1].hide);
  // A row statement without id= holds no value at all, which keeps it distinct from one that names
  // an id.
  EXPECT_FALSE(l.rows[2].id.has_value());
  EXPECT_TRUE(l.footer[0].same_line && l.footer[0].keep_empty);
  EXPECT_EQ(l.empty_text, QString::fromUtf8("없음"));
}

TEST(printprogram_layout, BrokenLayoutsSayWhereAndWhy) {
  struct Case {
    const char* text;
    // Lines count from 1. The value 0 marks an error of the layout as a whole: a text with just a
    // heading, or an empty one, has no column, and no single line is to blame.
    int line;
    const char* says;  // part of the message
  } cases[] = {
      {"column field=a\ncolum field=b\n", 2, "알 수 없는 항목 'colum'"},
      {"column field=a titel=\"x\"\n", 1, "titel"},
      {"column field=a\nheading text=\"open\n", 2, "따옴표"},
      {"column field=a align=middle\n", 1, "middle"},
      {"page size=A9\ncolumn field=a\n", 1, "A9"},
      {"page margins=1,2,3\ncolumn field=a\n", 1, "margins"},
      {"font size=abc\ncolumn field=a\n", 1, "size"},
      {"column field=a\nrow id=3 field=name match=\"(\"\n", 2, "패턴"},
      {"column field=a\nrow match=\"x\"\n", 2, "field"},
      {"column field=a\nrow rule=triple\n", 2, "triple"},
      {"column field=a\nrow bolder\n", 2, "bolder"},
      {"column title=\"x\"\n", 1, "field"},
      {"column field=a if=\"{1,2}\"\n", 1, "조건"},
      {"heading text=\"x\"\n", 0, "열(column)"},
      {"", 0, "열(column)"},
      {"=x\ncolumn field=a\n", 1, "이름"},
  };
  for (const Case& c : cases) {
    auto parsed = pp::parse_layout(QString::fromUtf8(c.text), "bad");
    // Fatal, because std::get below would throw if the broken text had been accepted as a layout.
    ASSERT_TRUE(std::holds_alternative<pp::LayoutError>(parsed)) << c.text;
    const pp::LayoutError& e = std::get<pp::LayoutError>(parsed);
    EXPECT_EQ(e.line, c.line) << c.text;
    EXPECT_TRUE(e.message.contains(QString::fromUtf8(c.says))) << c.text << " -> " << e.message.toStdString();
  }
}

TEST(printprogram_layout, MissingAndBrokenFilesGiveKoreanMessages) {
  QTemporaryDir dir;
  auto missing = pp::load_layout(dir.path(), "st1");
  ASSERT_TRUE(std::holds_alternative<pp::LayoutError>(missing));
  EXPECT_TRUE(std::get<pp::LayoutError>(missing).message.contains(QString::fromUtf8("보고서 양식 'st1'이(가) 없습니다")));

  write(dir.filePath("st1.layout"), "column field=name\nbogus line\n");
  auto broken = pp::load_layout(dir.path(), "st1");
  ASSERT_TRUE(std::holds_alternative<pp::LayoutError>(broken));
  const QString m = std::get<pp::LayoutError>(broken).message;
  EXPECT_TRUE(m.contains(QString::fromUtf8("잘못되었습니다"))) << m.toStdString();
  EXPECT_TRUE(m.contains(QString::fromUtf8("2번째 줄"))) << m.toStdString();

  // The byte b8 is a continuation byte in UTF-8 and cannot begin a character, so decoding fails at
  // that point.
  write(dir.filePath("st2.layout"), "column field=\xb8\xc5\n");  // CP949, not UTF-8
  auto not_utf8 = pp::load_layout(dir.path(), "st2");
  ASSERT_TRUE(std::holds_alternative<pp::LayoutError>(not_utf8));
  EXPECT_TRUE(std::get<pp::LayoutError>(not_utf8).message.contains("UTF-8"));
}

TEST(printprogram_layout, NamesFromAJobCannotLeaveTheReportsFolder) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("reports");
  // A valid layout really exists one level above reports. If names were simply joined to the
  // folder, ../outside would load, so its refusal cannot be put down to a missing file.
  write(dir.filePath("outside.layout"), "column field=name\n");
  const QString reports = dir.filePath("reports");
  // Covers both kinds of separator, an absolute path, a blank, an empty name and a dot. The name
  // check, the presence check and the loader must each refuse them.
  for (const char* name : {"../outside", "..\\outside", "/etc/passwd", "a b", "", "dmad.x"}) {
    EXPECT_FALSE(pp::valid_layout_name(name)) << name;
    EXPECT_FALSE(pp::layout_present(reports, name)) << name;
    EXPECT_TRUE(std::holds_alternative<pp::LayoutError>(pp::load_layout(reports, name))) << name;
  }
  EXPECT_TRUE(pp::valid_layout_name("dmad71"));
  EXPECT_TRUE(pp::valid_layout_name("st_11"));
}
