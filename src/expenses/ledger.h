// The rules of the expense ledger and its companions, without windows.
//
// Rows reach the ledger `expdmoney` by copying: a category line of the base
// data (no remark, its `code1` as `code`), a plan row or an earlier ledger
// row (remark kept), always under the date of the daily window. The grids
// edit rows in place. The views are positioned by date: on the first row on
// or after the date in the order of the view's tag, past the end when none
// follows.
#pragma once

#include <QString>
#include <string>

#include "xbase/table.h"

namespace velmo::expense {

// Puts the view on the first row whose `ymd` is on or after `date`
// (yyyy.mm.dd) in its order; eof() when none follows.
void goto_date(xbase::Cursor& view, const QString& date);

// Appends to `ledger` a row dated `date` with `exp1`, `exp2`, `exp3`,
// `money`, `note` and `code` of the current row of `from` (a ledger or a
// plan view). False, nothing appended, when `from` has no current row.
bool copy_row(const xbase::Cursor& from, xbase::Cursor& ledger, const QString& date);
// The same from a category line: its `code1` becomes `code`, no remark.
bool copy_category(const xbase::Cursor& category, xbase::Cursor& ledger, const QString& date);

// The delete question for the current row: ymd + "(" + exp1 "/" exp2 "/"
// exp3 + ") 항목을 삭제할까요?".
QString delete_question(const xbase::Cursor& row);

// Adds a detail line under the current category row's main and sub item:
// the detail number after that of the last such row in code order; `code2`
// set to `tree_key` (a node key such as "12_") when it is not empty. False,
// nothing added, without a current row or when the detail number would
// pass 99. The new row is current.
bool add_detail(xbase::Cursor& categories, const QString& tree_key = {});

}  // namespace velmo::expense
