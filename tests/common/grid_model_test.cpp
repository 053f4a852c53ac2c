// The grid model over a real table: rows in the cursor's order and filter,
// formatting by column, edits written through, other grids following.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "common/cp949.h"
#include "common/ui/table_model.h"
#include "xbase/table.h"
#include "print_qt.h"

namespace {

using velmo::Column;
using velmo::CursorModel;

// Turns a UTF-8 literal into the code-page bytes that the table stores, for writing, seeking and
// comparing.
std::string cp(const char* utf8) { return velmo::cp949::to_std(QString::fromUtf8(utf8)); }

class common_GridModel : public ::testing::Test {
 protected:
  // Builds five records in this order: 커트, 펌, 염색, a deleted one and Bang. The tests count on both
  // the record order and the name order, so a record added here changes row numbers throughout.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.path().toStdString() + "/menulist.dbf";
    const std::vector<xbase::FieldSpec> fields = {
        {"name", 'C', 10, 0}, {"price", 'N', 7, 0}, {"rate", 'N', 5, 2}, {"note", 'M', 0, 0}};
    ASSERT_TRUE(xbase::create_table(path_, fields, {xbase::TagSpec{"name", "name", "", false, false}}).ok());
    auto t = xbase::open_table(path_);
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    table_ = t.value();
    cursor_ = std::make_unique<xbase::Cursor>(table_);
    add("커트", 15000, 5.5, "기본");
    add("펌", 80000, 0, "");
    add("염색", 1234567, 10.25, "");
    add("삭제됨", 1, 0, "");
    // Deletes the current record, which is the one just appended, so this has to come straight
    // after its add().
    ASSERT_TRUE(cursor_->mark_deleted().ok());
    add("Bang", 0, 0, "");
    // From here the cursor walks by name and not in the order of appending.
    ASSERT_TRUE(cursor_->set_order("name").ok());
  }

  // append_blank() makes the new record the current one, and the setters after it write there. An
  // empty note writes no memo at all.
  void add(const char* name, double price, double rate, const char* note) {
    ASSERT_TRUE(cursor_->append_blank().ok());
    ASSERT_TRUE(cursor_->set_text("name", cp(name)).ok());
    ASSERT_TRUE(cursor_->set_number("price", price).ok());
    ASSERT_TRUE(cursor_->set_number("rate", rate).ok());
    if (*note) ASSERT_TRUE(cursor_->set_memo("note", cp(note)).ok());
  }

  // The last column names a field that the table doesn't have. Tests use it to see that such a
  // column shows nothing and can't be edited.
  static std::vector<Column> columns() {
    return {Column{"name", QStringLiteral("코스명"), {}, true, {}, true},
            Column{"price", QStringLiteral("가격"), QStringLiteral("@Z 9,999,999"), true},
            Column{"rate", QStringLiteral("적립율"), {}, true},
            Column{"note", QStringLiteral("메모"), {}, true},
            Column{"nosuch", QStringLiteral("?")}};
  }

  // Asks for the text just as a view does when it paints the cell.
  static QString shown(const CursorModel& m, int row, int col) {
    return m.data(m.index(row, col), Qt::DisplayRole).toString();
  }

  // A second, independent look at the table.
  std::string stored_text(uint32_t recno, const char* field) {
    // A cursor of its own leaves cursor_ where it is, and the value comes from the table and not
    // from what the model shows. The text has the field's full width, trailing blanks included.
    xbase::Cursor c(table_);
    EXPECT_TRUE(c.go(recno).ok());
    return c.text(field);
  }
  double stored_number(uint32_t recno, const char* field) {
    xbase::Cursor c(table_);
    EXPECT_TRUE(c.go(recno).ok());
    return c.number(field);
  }

  // Members are destroyed in reverse order: the cursor first, then this hold on the table, and the
  // folder with the files last. Keep the declarations in this order.
  QTemporaryDir dir_;
  std::string path_;
  std::shared_ptr<xbase::Table> table_;
  std::unique_ptr<xbase::Cursor> cursor_;
};

TEST_F(common_GridModel, RowsFollowTheOrderAndHideDeletedRows) {
  CursorModel m(*cursor_, columns());
  // Five records were appended and one of them is marked deleted, which leaves four rows.
  ASSERT_EQ(m.rowCount(), 4);
  // Tag order over the stored bytes: ASCII first, then 염색 (BF..), 커트 (C4..), 펌 (C6..).
  EXPECT_EQ(shown(m, 0, 0), QStringLiteral("Bang"));
  EXPECT_EQ(shown(m, 1, 0), QStringLiteral("염색"));
  EXPECT_EQ(shown(m, 2, 0), QStringLiteral("커트"));
  EXPECT_EQ(shown(m, 3, 0), QStringLiteral("펌"));
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("가격"));
}

TEST_F(common_GridModel, TheModelFormatsByColumn) {
  CursorModel m(*cursor_, columns());
  // Nine blanks, the width of 9,999,999 with its two separators, so that a column of amounts stays
  // aligned.
  EXPECT_EQ(shown(m, 0, 1), QString(9, u' '));                  // zero under @Z
  EXPECT_EQ(shown(m, 1, 1), QStringLiteral("1,234,567"));
  // "15,000" has six characters, and three blanks fill it up to the nine of the picture.
  EXPECT_EQ(shown(m, 2, 1), QStringLiteral("   15,000"));
  EXPECT_EQ(shown(m, 2, 2), QStringLiteral("5.50"));            // field decimals without a picture
  EXPECT_EQ(shown(m, 2, 3), QStringLiteral("기본"));            // memo
  EXPECT_EQ(shown(m, 2, 4), QString());                         // no such field
  // An editor gets the plain number, without separators or padding that it would have to read
  // back.
  EXPECT_EQ(m.data(m.index(2, 1), Qt::EditRole).toDouble(), 15000.0);
  // The raw bytes keep the field's padding: 커트 takes four of the ten bytes and six blanks follow.
  EXPECT_EQ(m.data(m.index(2, 0), CursorModel::RawRole).toByteArray(), QByteArray::fromStdString(cp("커트") + "      "));
  EXPECT_TRUE(m.data(m.index(2, 0), CursorModel::KoreanInputRole).toBool());
  EXPECT_FALSE(m.data(m.index(2, 1), CursorModel::KoreanInputRole).toBool());
  EXPECT_EQ(m.data(m.index(2, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(m.data(m.index(2, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_FALSE(m.flags(m.index(0, 4)) & Qt::ItemIsEditable);
  EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(common_GridModel, TheFilterDecidesTheRows) {
  // Of the prices 15000, 80000, 1234567 and 0 only the second and third reach 20000. The two rows
  // left still come in name order.
  cursor_->set_filter([](const xbase::RecordRef& r) { return r.number("price") >= 20000; });
  CursorModel m(*cursor_, columns());
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(shown(m, 0, 0), QStringLiteral("염색"));
  EXPECT_EQ(shown(m, 1, 0), QStringLiteral("펌"));
  cursor_->clear_filter();
  // The filter was changed on the cursor and not through the model, so the model is told to
  // collect its rows again before they are counted.
  m.refresh();
  EXPECT_EQ(m.rowCount(), 4);
}

TEST_F(common_GridModel, TheSharedCursorStaysWhereItWasUntilTheGridMovesIt) {
  ASSERT_TRUE(cursor_->seek(cp("펌")).ok());
  ASSERT_TRUE(cursor_->found());
  // The position is noted before the model exists, so a move made while it collects its rows would
  // be noticed too.
  const uint32_t on = cursor_->recno();
  CursorModel m(*cursor_, columns());
  // Reading each row needs its record, yet the shared cursor must be back on its own record
  // afterwards. Other code working with that cursor would otherwise act on the wrong customer or
  // item.
  for (int r = 0; r < m.rowCount(); ++r) shown(m, r, 0);  // painting
  EXPECT_EQ(cursor_->recno(), on);
  EXPECT_EQ(m.current_row(), 3);
  // This is the deliberate move: row 1 is 염색, and the shared cursor has to stand on it afterwards.
  ASSERT_TRUE(m.make_current(1));
  EXPECT_EQ(velmo::cp949::decode(velmo::rtrim(std::string_view(cursor_->text("name")))), QStringLiteral("염색"));
  EXPECT_EQ(m.current_row(), 1);
  // Four rows are numbered 0 to 3, so 4 is past the end and is refused.
  EXPECT_FALSE(m.make_current(4));
}

TEST_F(common_GridModel, EditsAreWrittenAtOnceAndCutWithoutSplittingASyllable) {
  CursorModel m(*cursor_, columns());
  // The record number is taken before the edit, since it stays with the record whatever its name
  // becomes.
  const uint32_t recno = m.recno(2);  // 커트
  ASSERT_TRUE(m.setData(m.index(2, 0), QStringLiteral("가나다라마바")));
  EXPECT_EQ(stored_text(recno, "name"), cp("가나다라마"));  // 10 bytes: five syllables, not five and a half
  // The new name begins with 가 (B0..), which sorts before 염색 (BF..), but the edited record still
  // answers at row 2. The edits that follow use the same row and rely on this.
  EXPECT_EQ(shown(m, 2, 0), QStringLiteral("가나다라마"));
  ASSERT_TRUE(m.setData(m.index(2, 0), QStringLiteral("a가나다라마")));
  // "a" and five syllables would need 11 bytes. The last syllable doesn't fit whole, so nine bytes
  // are kept and a blank fills the tenth.
  EXPECT_EQ(stored_text(recno, "name"), cp("a가나다라") + " ");
  ASSERT_TRUE(m.setData(m.index(2, 1), 25000));
  EXPECT_EQ(stored_number(recno, "price"), 25000);
  ASSERT_TRUE(m.setData(m.index(2, 2), QStringLiteral("1.005")));
  // The binary value nearest to 1.005 lies slightly below it, so simple scaling and rounding would
  // store 1.00.
  EXPECT_DOUBLE_EQ(stored_number(recno, "rate"), 1.01);  // rounded half away to the field's decimals
  ASSERT_TRUE(m.setData(m.index(2, 3), QStringLiteral("손님 메모")));
  xbase::Cursor c(table_);
  ASSERT_TRUE(c.go(recno).ok());
  // A memo has no fixed width, so it is compared without padding.
  EXPECT_EQ(c.memo("note"), cp("손님 메모"));
  EXPECT_FALSE(m.setData(m.index(2, 4), QStringLiteral("x")));  // not a field
}

TEST_F(common_GridModel, ANumberTooWideIsRefusedAndNothingChanges) {
  CursorModel m(*cursor_, columns());
  QString failure;
  // A refused write shows in two ways: setData() returns false, and this signal carries the reason
  // as text.
  QObject::connect(&m, &CursorModel::write_failed, [&](const QString& why) { failure = why; });
  const uint32_t recno = m.recno(3);  // 펌, 80000
  // Eight digits for a field seven wide. The value is refused as a whole and not cut, because a
  // cut number would be a different price.
  EXPECT_FALSE(m.setData(m.index(3, 1), 12345678));
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_EQ(stored_number(recno, "price"), 80000);
  EXPECT_EQ(shown(m, 3, 1), QStringLiteral("   80,000"));
}

TEST_F(common_GridModel, OtherGridsOverTheTableFollowAChange) {
  // The second cursor has its own position and no order set, so the same record can have different
  // row numbers in the two models.
  xbase::Cursor other_cursor(table_);
  CursorModel mine(*cursor_, columns());
  CursorModel other(other_cursor, columns());  // stored order
  int resets = 0;
  QObject::connect(&other, &QAbstractItemModel::modelReset, [&] { ++resets; });
  // Translates through the record number. Row 2 in mine is 커트, the first record appended; its row
  // number there says nothing about its row in the other grid.
  const int row_in_other = other.row_of(mine.recno(2));
  ASSERT_GE(row_in_other, 0);
  ASSERT_TRUE(mine.setData(mine.index(2, 1), 17000));
  // One edit causes one reset of the other model, not one for each field or row.
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(shown(other, row_in_other, 1), QStringLiteral("   17,000"));

  // A row appended behind the grids' backs shows once the table is named.
  ASSERT_TRUE(other_cursor.append_blank().ok());
  ASSERT_TRUE(other_cursor.set_text("name", cp("드라이")).ok());
  // The notice goes by the table's path, so one call reaches both models although each has its own
  // cursor.
  velmo::notify_table_changed(table_->path());
  EXPECT_EQ(mine.rowCount(), 5);
  EXPECT_EQ(other.rowCount(), 5);
}

}  // namespace
