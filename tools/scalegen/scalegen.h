// scalegen: the data of a large salon after seven years, written into a
// program folder.
//
// At 100 percent: shop "000001" (written to config.ini), 100,000 customers of
// that shop with one telephone row each, 12 designers, 40 courses in 6
// categories, 200,000 visits over the seven years that end the day before
// `today`, and 1,000,000 order lines (about 2 % of them free). Customers,
// visits and lines scale linearly with the percentage; designers and courses
// stay as they are (a salon's menu does not grow with its customers).
//
// What the rows promise, as the desk keeps them:
// - a visit's `price` and `bounus` are the sums over its charged lines;
// - a customer's visits chain their balances: each visit's `stock1` is the
//   `stock2` of the customer's visit before it (0 for the first); a settled
//   visit has `stock2` = `stock1` - `use` + `bounus`; an open visit (check 0)
//   has `use` 0 and `stock2` = `stock1`, as the desk opens it; the customer's
//   `bounus` is the `stock2` of the last visit and `date2` the date of the
//   last settled one;
// - the last visits of the last day are still open (50 at 100 percent, at
//   least one), their lines partly waiting; every other line is finished;
// - visit numbers count from 1 on each day, right-aligned in four places.
//
// The same folder, percentage, seed and `today` give the same bytes.
//
// The tables are written for exclusive use with the catalogue's fields and
// their tags built in one pass each after the rows, as the database check
// builds them, so the check finds nothing to repair afterwards. A folder
// that has not had its first start (no config.dbf) gets the database check
// first, which lays out every other table. Nothing else may have the
// folder's tables open while it runs.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/status.h"

namespace velmo::scalegen {

struct Options {
  std::string program_dir;
  double percent = 100;  // > 0; 100 is the full size
  uint64_t seed = 1;
  std::string today;     // yyyy.mm.dd; empty: the system's date
};

struct Counts {
  long customers = 0;
  long visits = 0;
  long lines = 0;
  long free_lines = 0;
  long open_visits = 0;
  long designers = 0;
  long courses = 0;
  std::string first_day, last_day;
};

// The rows a percentage gives (no files touched).
Counts plan(double percent);

// Writes the tables member1, tel, member2, menulist, card and work anew (and
// beside them the staff with seven years of shifts and pay records, and a
// monthly expense ledger and plan over the shipped categories), and
// sets the shop ID in config.ini. `out` (may be null) receives what was made.
xbase::Status generate(const Options& options, Counts* out = nullptr);

}  // namespace velmo::scalegen
