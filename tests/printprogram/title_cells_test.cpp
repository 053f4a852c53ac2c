// Which Line keys fill which title cells, by form name.
#include <gtest/gtest.h>

#include <QStringList>
#include <map>

#include "common/cp949.h"
#include "printprogram/title_cells.h"

namespace pp = velmo::printprogram;

namespace {

using Keys = std::map<QByteArray, QByteArray>;

// The lambda stands in for the job's store of Line keys: a key that is absent reads as empty
// bytes. The grid starts fresh, so a filled cell can only come from this one call.
pp::TitleCells fill(const QByteArray& form, const Keys& keys) {
  pp::TitleCells cells;
  pp::fill_title_cells(cells, form, [&](const QByteArray& key) {
    const auto it = keys.find(key);
    return it == keys.end() ? QByteArray() : it->second;
  });
  return cells;
}

// Letter and number show the source key and position, so a cell taken from the wrong place is
// visible in the comparison. Several lines hold more pieces than the forms take, such as b8 and
// e4, to show that the surplus is left out.
const Keys kTen{{"Line1", "a1;a2;a3;a4;a5;a6;a7;a8;a9;a10;"},
                {"Line2", "b1;b2;b3;b4;b5;b6;b7;b8;"},
                {"Line3", "c1;c2;c3;c4;c5;"},
                {"Line4", "d1;d2;d3;"},
                {"Line11", "e1;e2;e3;e4;"}};

// Row 1 and 2 as one text per row, cells joined by "|".
QString row(const pp::TitleCells& cells, int r) {
  QStringList parts;
  for (int c = 1; c <= pp::TitleCells::kColumns; ++c) parts << cells.cell(r, c);
  return parts.join('|');
}

// The cells named in the table, the rest of the ten empty.
QString padded(const char* cells) {
  // "a1|a2|a3" gets seven empty parts added. An empty text splits into one empty part, so it too
  // ends up as a full row of ten.
  QStringList parts = QString::fromUtf8(cells).split('|');
  while (parts.size() < pp::TitleCells::kColumns) parts << QString();
  return parts.join('|');
}

}  // namespace

// Whole rows are compared, so a cell filled in excess fails just like a missing one. For taxbill1,
// cell 8 joins e1 and e2 with " Fax:", cell 9 holds e2 alone and cell 10 holds e3. An unknown or
// empty form name gets five cells of Line1 and the settlement heading in row 2.
TEST(printprogram_title_cells, FilledByFormName) {
  struct Case {
    const char* form;
    const char* row1;
    const char* row2;
    const char* row3;
    const char* row4;
  } cases[] = {
      {"settle1", "a1|a2|a3", "", "", ""},
      {"settle2", "a1|a2|a3", "", "", ""},
      {"exprep1", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
      {"prnrep11", "a1|a2|a3|a4|a5", "b1|b2|b3|b4|b5|b6|b7", "", ""},
      {"prnrep41", "a1|a2|a3|a4|a5", "발  주  서", "", ""},
      {"prnrep81", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
      {"customer", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
      {"dvlist1", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
      {"cklist1", "a1|a2|a3", "", "", ""},
      {"bill2", "a1|a2|a3", "", "", ""},
      {"bill1", "a1|a2|a3|a4|a5|a6|a7|a8|a9", "", "", ""},
      {"taxbill1", "a1|a2|a3|a4|a5|a6|a7|e1 Fax:e2|e2|e3", "b1|b2|b3|b4|b5|b6|b7", "c1|c2|c3|c4",
       "d1|d2"},
      {"lcustomerp", "a1|a2|a3|a4|a5|a6|a7|e1 Fax:e2|e2|e3", "b1|b2|b3|b4|b5|b6|b7", "c1|c2|c3|c4",
       "d1|d2"},
      {"whatever", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
      {"", "a1|a2|a3|a4|a5", "결  산  서", "", ""},
  };
  for (const Case& c : cases) {
    const pp::TitleCells cells = fill(c.form, kTen);
    EXPECT_EQ(row(cells, 1), padded(c.row1)) << c.form;
    EXPECT_EQ(row(cells, 2), padded(c.row2)) << c.form;
    EXPECT_EQ(row(cells, 3), padded(c.row3)) << c.form;
    EXPECT_EQ(row(cells, 4), padded(c.row4)) << c.form;
  }
}

TEST(printprogram_title_cells, FaxIsJoinedOnlyWhenGiven) {
  // The second piece is empty, so cell 8 is the phone number without a trailing " Fax:". The third
  // piece still lands in cell 10, which shows that an empty piece keeps its place.
  const pp::TitleCells cells = fill("taxbill2", {{"Line11", "02-123-4567;;x;"}});
  EXPECT_EQ(cells.cell(1, 8), QString("02-123-4567"));
  EXPECT_EQ(cells.cell(1, 10), QString("x"));
}

TEST(printprogram_title_cells, MissingSeparatorsLeaveCellsEmpty) {
  // Fewer ";" than the form needs: the cells past them stay empty.
  const pp::TitleCells cells = fill("settle1", {{"Line1", velmo::cp949::encode(QString::fromUtf8("매출현황(직원별:매출);기간"))}});
  EXPECT_EQ(cells.cell(1, 1), QString::fromUtf8("매출현황(직원별:매출)"));
  EXPECT_EQ(cells.cell(1, 2), QString());
  EXPECT_EQ(cells.cell(1, 3), QString());
}

TEST(printprogram_title_cells, CellsReadAreEmptiedFirst) {
  pp::TitleCells cells;
  cells.set(1, 2, "stale");
  cells.set(1, 3, "stale");
  // Even with no keys at all, the cells this form reads are overwritten with empty text. Without
  // that, values from an earlier fill of the same grid could be printed on the next report.
  pp::fill_title_cells(cells, "settle1", [](const QByteArray&) { return QByteArray(); });
  EXPECT_EQ(cells.cell(1, 2), QString());
  EXPECT_EQ(cells.cell(1, 3), QString());
}

TEST(printprogram_title_cells, AddressesOutsideTheGridAreInert) {
  pp::TitleCells cells;
  // Rows run from 1 to 11 and columns from 1 to 10. Writes on either side of that range are
  // dropped and reads give empty text, so callers need no range check; (11,10) is the last cell
  // that holds a value.
  cells.set(0, 1, "x");
  cells.set(12, 1, "x");
  cells.set(1, 11, "x");
  EXPECT_EQ(cells.cell(0, 1), QString());
  EXPECT_EQ(cells.cell(12, 1), QString());
  cells.set(11, 10, "last");
  EXPECT_EQ(cells.cell(11, 10), QString("last"));
}
