/*
 * Appends rows to the expense ledger and detail lines to the categories, and positions views by
 * date. Both copy functions read the current row of one cursor, check first that there is one, and
 * append to another under the date given. add_detail works within a single table: it takes the
 * names and code from the current row, finds the last detail number with a second cursor and
 * appends the next. Failures come back as false, without the store's status.
 */
#include "expenses/ledger.h"

#include "common/cp949.h"
#include "common/numbers.h"
#include "expenses/category_tree.h"
#include "expenses/views.h"

namespace velmo::expense {

namespace {

bool on_row(const xbase::Cursor& c) { return !c.eof() && !c.bof() && c.recno() != 0; }

}  // namespace

void goto_date(xbase::Cursor& view, const QString& date) {
  // Dates are compared as text, which works because yyyy.mm.dd is zero-padded with the year first;
  // the view's order must start with ymd. With rows on the 1st and the 9th, the 5th leads to the
  // 9th.
  view.seek_nearest(date.toStdString());
}

bool copy_row(const xbase::Cursor& from, xbase::Cursor& ledger, const QString& date) {
  if (!on_row(from)) return false;
  return ledger
      .append({xbase::FieldValue::of_text("ymd", stored(date, kDateWidth)),
               xbase::FieldValue::of_raw("exp1", cp949::pad(from.text("exp1"), kNameWidth)),
               xbase::FieldValue::of_raw("exp2", cp949::pad(from.text("exp2"), kNameWidth)),
               xbase::FieldValue::of_raw("exp3", cp949::pad(from.text("exp3"), kNameWidth)),
               xbase::FieldValue::of_number("money", from.number("money")),
               xbase::FieldValue::of_raw("note", cp949::pad(from.text("note"), kNameWidth)),
               xbase::FieldValue::of_raw("code", cp949::pad(from.text("code"), kCodeWidth))})
      .ok();
}

bool copy_category(const xbase::Cursor& category, xbase::Cursor& ledger, const QString& date) {
  if (!on_row(category)) return false;
  return ledger
      .append({xbase::FieldValue::of_text("ymd", stored(date, kDateWidth)),
               xbase::FieldValue::of_raw("exp1", cp949::pad(category.text("exp1"), kNameWidth)),
               xbase::FieldValue::of_raw("exp2", cp949::pad(category.text("exp2"), kNameWidth)),
               xbase::FieldValue::of_raw("exp3", cp949::pad(category.text("exp3"), kNameWidth)),
               xbase::FieldValue::of_number("money", category.number("money")),
               xbase::FieldValue::of_raw("code", cp949::pad(category.text("code1"), kCodeWidth))})
      .ok();
}

// Reads the current row without testing for one, so the caller must stand on a row.
QString delete_question(const xbase::Cursor& row) {
  return cp949::decode(row.text("ymd")) + "(" + trimmed_text(row, "exp1") + "/" + trimmed_text(row, "exp2") + "/" +
         trimmed_text(row, "exp3") + QStringLiteral(") 항목을 삭제할까요?");
}

bool add_detail(xbase::Cursor& categories, const QString& tree_key) {
  if (!on_row(categories)) return false;
  // Names and code are read before the append, which moves this cursor to the new row.
  const std::string main = cp949::pad(categories.text("exp1"), kNameWidth);
  const std::string sub = cp949::pad(categories.text("exp2"), kNameWidth);
  const std::string code = cp949::pad(categories.text("code1"), kCodeWidth);
  const uint32_t was_on = categories.recno();
  const std::string order = categories.order();

  // The last row of this main and sub item in code order, through a cursor
  // of its own so that the window's view keeps its order and filter.
  xbase::Cursor scan(categories.table_ptr());
  scan.set_order("code1");
  int last_detail = 0;
  bool seen = false;
  for (scan.first(); !scan.eof(); scan.next()) {
    if (cp949::pad(scan.text("exp1"), kNameWidth) == main && cp949::pad(scan.text("exp2"), kNameWidth) == sub) {
      // Each match overwrites the one before, so the last in code order remains. If that is
      // 030205, the new row gets 030206.
      last_detail = int(val(scan.text("code1").substr(4, 2)));
      seen = true;
    }
  }
  // Without a match, counting goes on from the detail number of the current row itself.
  if (!seen) last_detail = int(val(code.substr(4, 2)));
  // The detail part has two digits, so 98 is the last number that can still be followed by
  // another.
  if (last_detail > 98) return false;
  const int n = last_detail + 1;
  const std::string detail = (n < 10 ? "0" : "") + std::to_string(n);
  std::vector<xbase::FieldValue> values{xbase::FieldValue::of_raw("exp1", main), xbase::FieldValue::of_raw("exp2", sub),
                                     xbase::FieldValue::of_text("code1", code.substr(0, 4) + detail)};
  if (!tree_key.isEmpty()) values.push_back(xbase::FieldValue::of_text("code2", code2_of(tree_key)));
  if (!categories.append(values).ok()) {
    // The caller's row is restored, as a refused append may have moved the cursor.
    categories.go(was_on);
    return false;
  }
  (void)order;
  return true;
}

}  // namespace velmo::expense
