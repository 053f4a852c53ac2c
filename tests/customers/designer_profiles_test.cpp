// The designer table's rules without the window: box writes cut to byte
// widths, writes that stay on the shown designer while the shared cursor
// moves, new designers at the end, and writes a read-only table refuses.
#include <gtest/gtest.h>

#include "../frontdesk/fixture_tables.h"
#include "customers/designer_profiles.h"
#include "frontdesk/rowtext.h"

using namespace velmo;
using namespace velmo::testing;
using Box = DesignerProfiles::Box;

namespace {

// A field of row `recno` as stored, padding removed, read through a cursor
// of its own so that the shared one stays where it is.
QString stored(const xbase::Cursor& shared, uint32_t recno, const char* f) {
  xbase::Cursor c(shared.table_ptr());
  must(c.go(recno), "go");
  return rtrim(cp949::decode(c.text(f)));
}

uint32_t rows_of(xbase::Cursor& c) {
  auto n = c.table().record_count();
  must(n.status(), "record_count");
  return n.value();
}

// The designer table reopened read-only (as when the files cannot be
// written): every change is refused.
xbase::Cursor reopen_read_only(Tables& t) {
  t.member2.reset();
  auto ro = xbase::open_table(t.path("basedata/member2.dbf"), {xbase::Share::shared, true});
  must(ro.status(), "member2 read-only");
  if (!ro.value()->read_only()) throw std::runtime_error("member2 did not open read-only");
  return xbase::Cursor(ro.value());
}

}  // namespace

TEST(DesignerProfiles, entries_are_stored_trimmed_and_cut_to_the_field_without_splitting_a_syllable) {
  struct Case {
    Box box;
    QString typed;
    QString kept;
  };
  const QString ga10 = QString("가").repeated(10);
  const Case cases[] = {
      {Box::note1, "  실장  ", "실장"},
      // 11 syllables are 22 bytes; note2 holds 20.
      {Box::note2, "염색펌커트클리닉드라이", "염색펌커트클리닉드라"},
      // One byte ahead of 20 syllables: the 20th would straddle byte 40.
      {Box::note3, "a" + QString("경").repeated(20), "a" + QString("경").repeated(19)},
      {Box::note4, "2019 Seoul academy", "2019 Seoul academy"},
      {Box::note5, "", ""},
      {Box::photo, ga10 + "x", ga10},
      {Box::photo, "kim.jpg", "kim.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(qPrintable(QString(DesignerProfiles::field_of(c.box)) + ": " + c.typed));
    Tables t;
    Put(*t.member2).t("name", "박실장").t("note1", "원장").t("note2", "커트").t("note3", "경력").t("note4", "경력2")
        .t("note5", "경력3").t("photo", "old.jpg");
    DesignerProfiles p(*t.member2);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.has_designer());
    const uint32_t recno = p.recno();
    QString before[6];
    for (int b = 0; b < 6; ++b) before[b] = stored(*t.member2, recno, DesignerProfiles::field_of(Box(b)));

    ASSERT_TRUE(p.write(c.box, c.typed).ok());
    EXPECT_EQ(p.value(c.box), c.kept);
    EXPECT_EQ(stored(*t.member2, recno, DesignerProfiles::field_of(c.box)), c.kept);
    // The other boxes' fields and the name are untouched.
    for (int b = 0; b < 6; ++b) {
      if (Box(b) == c.box) continue;
      EXPECT_EQ(stored(*t.member2, recno, DesignerProfiles::field_of(Box(b))), before[b]);
    }
    EXPECT_EQ(stored(*t.member2, recno, "name"), QString("박실장"));
  }
}

TEST(DesignerProfiles, writes_stay_on_the_shown_designer_when_the_shared_cursor_moves) {
  Tables t;
  Put(*t.member2).t("name", "박실장").t("note1", "실장");
  Put(*t.member2).t("name", "최디자").t("note1", "디자이너");
  must(t.member2->first(), "first");
  DesignerProfiles p(*t.member2);
  ASSERT_TRUE(p.open().ok());
  ASSERT_EQ(p.recno(), 1u);
  // The main screen walks the shared cursor to restore its panel.
  must(t.member2->last(), "last");
  EXPECT_EQ(p.profile().name, QString("박실장"));
  ASSERT_TRUE(p.write(Box::note2, "염색").ok());
  EXPECT_EQ(stored(*t.member2, 1, "note2"), QString("염색"));
  EXPECT_EQ(stored(*t.member2, 2, "note2"), QString());
  EXPECT_EQ(t.member2->recno(), 2u);
  // A name typed into the grid goes through the shared cursor; the shown
  // profile reads it.
  must(t.member2->go(1), "go");
  ASSERT_TRUE(row::set_text(*t.member2, "name", "박원장").ok());
  EXPECT_EQ(p.profile().name, QString("박원장"));
  EXPECT_EQ(p.profile().notes[1], QString("염색"));
  // Following the shared cursor shows the other designer.
  must(t.member2->go(2), "go");
  p.follow();
  EXPECT_EQ(p.value(Box::note1), QString("디자이너"));
}

TEST(DesignerProfiles, without_a_shown_designer_nothing_is_written_or_appended) {
  {
    Tables t;
    DesignerProfiles p(*t.member2);
    ASSERT_TRUE(p.open().ok());
    EXPECT_FALSE(p.has_designer());
    EXPECT_EQ(p.profile().name, QString());
    EXPECT_EQ(p.write(Box::note1, "실장").code(), xbase::Code::invalid_argument);
    EXPECT_EQ(rows_of(*t.member2), 0u);
  }
  {
    // The shared cursor past the last row.
    Tables t;
    Put(*t.member2).t("name", "박실장");
    must(t.member2->last(), "last");
    must(t.member2->next(), "next");
    ASSERT_TRUE(t.member2->eof());
    DesignerProfiles p(*t.member2);
    p.follow();
    EXPECT_FALSE(p.has_designer());
    EXPECT_EQ(p.write(Box::photo, "kim.jpg").code(), xbase::Code::invalid_argument);
    EXPECT_EQ(stored(*t.member2, 1, "photo"), QString());
    EXPECT_EQ(rows_of(*t.member2), 1u);
  }
}

TEST(DesignerProfiles, a_new_designer_is_appended_blank_at_the_end_and_shown) {
  Tables t;
  Put(*t.member2).t("name", "박실장").t("note1", "실장");
  Put(*t.member2).t("name", "최디자");
  // A filter left on the shared cursor does not hide the new row.
  t.member2->set_filter([](const xbase::RecordRef&) { return false; });
  must(t.member2->first(), "first");
  DesignerProfiles p(*t.member2);
  ASSERT_TRUE(p.add().ok());
  EXPECT_EQ(rows_of(*t.member2), 3u);
  EXPECT_EQ(t.member2->recno(), 3u);
  EXPECT_EQ(p.recno(), 3u);
  EXPECT_EQ(p.value(Box::note1), QString());
  ASSERT_TRUE(p.write(Box::note1, "인턴").ok());
  EXPECT_EQ(stored(*t.member2, 3, "note1"), QString("인턴"));
  EXPECT_EQ(stored(*t.member2, 1, "note1"), QString("실장"));
  // open() shows every designer in the order they were added.
  ASSERT_TRUE(p.open().ok());
  QStringList names;
  for (t.member2->first(); row::on_row(*t.member2); t.member2->next()) names << row::text(*t.member2, "name");
  EXPECT_EQ(names, QStringList({"박실장", "최디자", ""}));
}

TEST(DesignerProfiles, a_read_only_table_refuses_changes_and_keeps_its_rows) {
  Tables t;
  Put(*t.member2).t("name", "박실장").t("note1", "실장");
  xbase::Cursor ro = reopen_read_only(t);
  must(ro.first(), "first");
  DesignerProfiles p(ro);
  ASSERT_TRUE(p.open().ok());
  ASSERT_TRUE(p.has_designer());
  // A box left as it was writes nothing, so nothing is refused.
  EXPECT_TRUE(p.write(Box::note1, "실장").ok());
  EXPECT_TRUE(p.write(Box::note1, " 실장 ").ok());
  // A change is refused, and the row keeps what it had.
  EXPECT_FALSE(p.write(Box::note1, "원장").ok());
  EXPECT_EQ(p.value(Box::note1), QString("실장"));
  EXPECT_FALSE(p.add().ok());
  EXPECT_EQ(rows_of(ro), 1u);
  EXPECT_EQ(p.recno(), 1u);
  EXPECT_EQ(p.profile().name, QString("박실장"));
}
