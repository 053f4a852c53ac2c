// Small pieces the expense windows share (not for other code).
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

#include "common/ui/table_model.h"
#include "xbase/table.h"

class QDateEdit;
class QRadioButton;
class QToolButton;
class QWidget;
class QObject;

namespace velmo::expense {

class ExpenseGrid;

// Reports a refused store call through the run's error handler.
void report(const xbase::Status& s, const char* method, int line);
// The six columns of the ledger and the plan.
std::vector<Column> ledger_columns(bool editable);
QDateEdit* date_picker(QWidget* parent);
QToolButton* tool_button(const QString& text, const QString& tip, QWidget* parent);
// Every grid over the table shows what changed behind it.
void table_changed(const xbase::Cursor& c);

// "전체" in a window that narrows by the category tree: the tree closes, its
// button hides, and `view` shows every row again in `grid`.
void show_every_row(xbase::Cursor& view, QToolButton* tree_button, ExpenseGrid* grid);
// The tree's click in the plan and past-data windows: `view` narrowed to
// the category the tree put the categories' view on, from its first row.
void narrow_to_tree_category(xbase::Cursor& view, ExpenseGrid* grid);
// "삭제" in the ledger, the plan and the base data: once the user says yes,
// the current row of `c` is marked deleted and the next row (the last at the
// end) becomes current. A refused write is reported as `method` at `line`.
void delete_current_row(xbase::Cursor& c, ExpenseGrid* grid, QWidget* parent, const char* method, int line);
// "<< 선택" in the base-data, plan and past-data windows: `copy` writes its
// row into the daily ledger under the daily window's date, and the daily
// window shows the new row and comes to the front. Without a daily window
// nothing is written.
// The "전체"/"항목별" choice as the digit config.ini keeps: 1 전체, 2 항목별,
// 0 neither.
int option_digit(const QRadioButton* all, const QRadioButton* by_item);
// Checks the button of a kept digit; any other digit checks neither.
void check_option(int digit, QRadioButton* all, QRadioButton* by_item);
void select_into_daily(const std::function<bool(xbase::Cursor& ledger, const QString& date)>& copy);

// Closes the expense views once no expense window is left but `gone` (a
// window being destroyed), so that the maintenance commands, which open the
// tables exclusively, find them closed. Every expense window calls it.
void close_views_when_unused(const QObject* gone);
// Connects the window's destruction to close_views_when_unused.
void watch_views(QWidget* window);

inline constexpr char kMoneyPicture[] = "@Z 99,999,999";
// Amounts are numeric 8: at most 99,999,999.
inline constexpr long kMoneyBelow = 100000000;

}  // namespace velmo::expense
