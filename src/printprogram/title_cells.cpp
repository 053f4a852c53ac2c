/*
 * Holds the grid of title texts and fills its first rows from the job's Line keys. The beginning
 * of the form name picks the branch, which decides how many fields of which key go into which row.
 * Values arrive as raw CP949 bytes and are decoded field by field on the way into the grid.
 */
#include "title_cells.h"

#include "common/cp949.h"
#include "printjob/job_text.h"

namespace velmo::printprogram {

using velmo::printjob::begins_with;

QString TitleCells::cell(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return {};
  // Rows lie one after another: row 2, column 1 is index (2 - 1) * 10 + 0 = 10.
  return cells_[size_t((row - 1) * kColumns + (column - 1))];
}

void TitleCells::set(int row, int column, const QString& text) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  cells_[size_t((row - 1) * kColumns + (column - 1))] = text;
}

void TitleCells::clear() { cells_.fill(QString()); }

// Only the beginning counts, so longer names with these prefixes belong to the family too.
bool is_taxbill_form(const QByteArray& form) {
  return begins_with(form, "taxbill1") || begins_with(form, "taxbill2") || begins_with(form, "lcustomerp");
}

namespace {

const QString kSettlementTitle = QStringLiteral("결  산  서");
const QString kOrderTitle = QStringLiteral("발  주  서");

// Fields 1..count of `key` into row `row` from column `first_column`.
void take(TitleCells& cells, const QByteArray& value, int row, int first_column, int count) {
  for (int k = 1; k <= count; ++k)
    cells.set(row, first_column + k - 1, velmo::cp949::decode(velmo::printjob::field(value, k)));
}

void blank(TitleCells& cells, int row, int first_column, int count) {
  for (int c = first_column; c < first_column + count; ++c) cells.set(row, c, QString());
}

}  // namespace

void fill_title_cells(TitleCells& cells, const QByteArray& form,
                      const std::function<QByteArray(const QByteArray& key)>& read_key) {
  if (is_taxbill_form(form)) {
    take(cells, read_key("Line1"), 1, 1, 7);
    take(cells, read_key("Line11"), 1, 8, 3);
    // Joins the second field of "Line11" to the first: "A" and "B" make "A Fax:B" in column 8,
    // while column 9 keeps "B". Without a second field, column 8 stays as read.
    if (!cells.cell(1, 9).isEmpty())
      cells.set(1, 8, cells.cell(1, 8) + QStringLiteral(" Fax:") + cells.cell(1, 9));
    take(cells, read_key("Line2"), 2, 1, 7);
    take(cells, read_key("Line3"), 3, 1, 4);
    take(cells, read_key("Line4"), 4, 1, 2);
    return;
  }

  if (begins_with(form, "settle") || begins_with(form, "cklist1") || begins_with(form, "bill2")) {
    blank(cells, 1, 1, 3);
    take(cells, read_key("Line1"), 1, 1, 3);
    return;
  }
  if (begins_with(form, "bill1")) {
    blank(cells, 1, 1, 9);
    take(cells, read_key("Line1"), 1, 1, 9);
    return;
  }

  blank(cells, 1, 1, 5);
  take(cells, read_key("Line1"), 1, 1, 5);
  if (begins_with(form, "prnrep11")) {
    blank(cells, 2, 1, 7);
    take(cells, read_key("Line2"), 2, 1, 7);
  } else if (begins_with(form, "prnrep41")) {
    // Here row 2, column 1 holds a fixed title, the cell where "prnrep11" has the first field of
    // "Line2".
    cells.set(2, 1, kOrderTitle);
  } else {
    // "exprep1", "prnrep81", "prnrep71", "customer", "dvlist1" and any
    // other form name.
    cells.set(2, 1, kSettlementTitle);
  }
}

}  // namespace velmo::printprogram
