// The expense tables and the views the expense windows work through.
//
// The daily expense window opens the expense tables for every expense
// window: the ledger `expdmoney` three times (the daily view `expdmoney`,
// the past-data view `expd1`, the report's view `expd2`, each in the order
// of the tag `expdmoney`), the plan `exppmoney` (tag `exppmoney`) and the
// categories `expmoney` (tag `code1`). Each view keeps its own position,
// order and filter for as long as it is open; the windows share them
// through expense_views(). Closing the daily window closes `expd1` and
// `expd2`; the other views stay open for the rest of the run.
//
// Also here: the small text helpers every expense rule uses (stored fields
// are CP949 bytes padded with blanks to their width).
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "xbase/table.h"

namespace velmo::expense {

inline constexpr int kNameWidth = 20;  // exp1, exp2, exp3, note
inline constexpr int kCodeWidth = 6;   // code, code1
inline constexpr int kDateWidth = 10;  // ymd

struct ExpenseViews {
  std::optional<xbase::Cursor> expdmoney;  // daily window; target of every "<< 선택"
  std::optional<xbase::Cursor> expd1;      // past-data window
  std::optional<xbase::Cursor> expd2;      // report window
  std::optional<xbase::Cursor> exppmoney;  // plan window, report
  std::optional<xbase::Cursor> expmoney;   // tree, base-data window, plan rebuild

  // Opens every view that is not open yet, from the program folder's
  // workdata/ and basedata/. The first failure is returned; the views that
  // did open stay open.
  xbase::Status open(const std::string& program_dir);
  // The daily window's closing: `expd1` and `expd2` go.
  void close_daily_views();
  // Every view (end of a run, tests).
  void close_all();
  bool ready() const { return expdmoney && expd1 && expd2 && exppmoney && expmoney; }
};

// The run's expense views.
ExpenseViews& expense_views();

// A field's stored bytes for a text: encoded, cut and blank-padded.
std::string stored(const QString& text, int width);
// A stored field as screen text, trailing blanks dropped.
QString shown(std::string_view bytes);
// The field of the cursor's current row, trimmed, as screen text.
QString trimmed_text(const xbase::Cursor& c, std::string_view field);
bool is_blank(std::string_view bytes);

// The category key of a row: `exp1` + `exp2` as stored (40 bytes), by which
// the "항목별" views filter.
std::string item_key(const xbase::Cursor& c);
// Shows only rows whose `exp1` + `exp2` equal `key`.
void filter_by_item(xbase::Cursor& c, const std::string& key);

}  // namespace velmo::expense
