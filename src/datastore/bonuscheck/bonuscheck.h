// The bonus ledger audit ("보너스 점검"): replays every customer's visits
// in date and visit order and lists each place where the ledger does not
// add up. It reads `work`, `card` and `member1` and never changes anything.
//
// What is a finding:
//   lines     a visit whose `price` or `bounus` differs from the sums over
//             its charged order lines (`service` 0) in `work`;
//   carried   a visit whose `stock1` differs from the previous settled
//             visit's `stock2` of the same customer;
//   balance   a settled visit (`check` 1 or 2) whose `stock2` is neither
//             `stock1` - `use` + `bounus` nor, with bonus used, `stock1` -
//             `use` + the earning checkout reduces in proportion to the part
//             of the price paid with bonus (within one won for the rounding
//             of the stored number);
//   customer  a customer whose `bounus` differs from the last visit's
//             `stock2` (its `stock1` while that visit is still open);
//   open      an open visit (`check` 0) dated before today.
// Rows marked deleted do not count. One pass over each table, sums and
// chains held in memory.
#pragma once

#include <string>
#include <vector>

#include "xbase/status.h"

namespace velmo::bonuscheck {

enum class Kind { lines, carried, balance, customer, open };

struct Finding {
  Kind kind = Kind::lines;
  std::string id1, id2;    // the customer
  std::string ymd, workno;  // the visit (empty for `customer`)
  std::string field;        // the stored field that does not add up
  double expected = 0;
  double stored = 0;
  uint32_t card_recno = 0;  // the visit row, 0 for `customer`
};

struct Result {
  std::vector<Finding> findings;  // by customer, then in visit order
  long customers = 0;             // customers with visits
  long visits = 0;
  long lines = 0;
};

// Over the program folder `program_dir` (tables opened shared, read-only);
// `today` is yyyy.mm.dd.
xbase::Status run(const std::string& program_dir, const std::string& today, Result* out);

// The finding's kind in Korean, as the window and the command show it.
const char* kind_text(Kind kind);  // UTF-8
// One line: kind, customer, visit, field, expected and stored value.
std::string describe(const Finding& f);  // UTF-8 (names of fields as stored)

}  // namespace velmo::bonuscheck
