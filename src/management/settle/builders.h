// The four settlement statements as rows of the job table.
//
// Each builder reads the salon's tables over a period (or, for the bonus
// balances, as they stand) and appends the statement's rows to a cursor on
// an empty settlement job table (printjob/job_kinds.h: id, ratio, name,
// count, price). The builders open cursors of their own on the tables they
// are given, so the shared cursors of the screens keep their order, filter
// and current row. Rows marked deleted are not counted.
//
//   dodbf111  sales of the period ("매출현황" with "매출"): the lines with
//             `service` 0, by designer or by course, with bonus used and
//             net sales;
//   dodbf112  free services ("매출현황" with "서비스"): the lines with
//             `service` 1, by designer or by course;
//   dodbf211  each customer's paid amount (`price` - `use` of the visits) in
//             the period, between the bounds;
//   dodbf212  each customer's bonus balance between the bounds.
//
// Row kinds: 1 a group (designer, course or customer), 3 a heading, total
// or rule. A group's share (`ratio`) is 100 x its amount / the total,
// rounded half away from zero; when the total is 0 every share is 0 (there
// is nothing to share, and a statement must never divide by zero).
#pragma once

#include <QString>
#include <memory>

#include "xbase/status.h"

namespace xbase {
class Table;
class Cursor;
}  // namespace xbase

namespace velmo::settle {

// Dates as yyyy.mm.dd; a date lies in the period when its text is not below
// `from` and not above `to`.
struct Period {
  QString from;
  QString to;
  bool holds(const QString& ymd) const { return ymd >= from && ymd <= to; }
};

enum class GroupBy {
  worker,  // "직원별": the line's designer
  menu,    // "상품별": the line's course
};

// The bound boxes of the customer statements. A bound counts only while its
// box is shown and above 0.
struct Bounds {
  bool shown = false;
  double upper = 0;  // "이하": rows above it are dropped
  double lower = 0;  // "이상": rows below it are dropped
  bool has_upper() const { return shown && upper > 0; }
  bool has_lower() const { return shown && lower > 0; }
};

xbase::Status dodbf111(const std::shared_ptr<xbase::Table>& work, const std::shared_ptr<xbase::Table>& card,
                    const Period& period, GroupBy by, xbase::Cursor& job);

xbase::Status dodbf112(const std::shared_ptr<xbase::Table>& work, const Period& period, GroupBy by, xbase::Cursor& job);

// Dropped customers are appended and then marked deleted, so they are not
// printed while their amounts still count in the total of the shares.
xbase::Status dodbf211(const std::shared_ptr<xbase::Table>& card, const std::shared_ptr<xbase::Table>& member1,
                    const Period& period, const Bounds& bounds, xbase::Cursor& job);

// Customers in the order of the tag `id` of `member1`.
xbase::Status dodbf212(const std::shared_ptr<xbase::Table>& member1, const Bounds& bounds, xbase::Cursor& job);

// 100 x part / whole, rounded half away from zero; 0 when whole is 0.
int share(double part, double whole);

}  // namespace velmo::settle
