// The expense report without its window: the period, the work table
// "w" + workstation ID and the print job "exprep1".
//
// The work table is made afresh when the report opens, with the total row
// ("전체", level 1) as its first stored row. Computing a period zeroes every
// row, then adds each plan row of the period to the planned sum (`money1`)
// and each ledger row of the period to the spent sum (`money2`) of the
// total, of its main item, and, when the row names them, of its sub-item
// and its detail item; a category row missing from the table is appended
// the first time a row names it, with that row's code. `money3` is spent
// minus planned. Rows are never removed while the report is open, so a
// category of an earlier period stays with zero sums.
//
// Rows are shown and printed in their place in the category tree: each main
// item, then its sub-items, each followed by its detail items, by code and
// name within their parent (field `place`: the main item's code digits and
// name, the sub-item's, the detail item's, each level under the one its row
// names). The code of the row that created a row alone would put a main
// item after a sub-item of its own, or a sub-item under another main item.
//
// The period is two dates yyyy.mm.dd, the from-date never after the
// to-date; rows count when their `ymd` lies between them, both included.
#pragma once

#include <QDate>
#include <QString>
#include <memory>
#include <string>

#include "xbase/table.h"
#include "printjob/writer.h"

namespace velmo::expense {

struct Period {
  QDate from, to;

  // A date the user picked; the other end is not moved: a from-date after
  // the to-date becomes the to-date, a to-date before the from-date the
  // from-date.
  void set_from(const QDate& d);
  void set_to(const QDate& d);
  // Whole months and years, counted from the from-date.
  void previous_month();
  void next_month();
  void previous_year();
  void next_year();
  QString from_text() const;
  QString to_text() const;
};

class ExpenseReport {
 public:
  // Creates "w<cuser>" in `program_dir` (replacing an earlier one) with its
  // total row; ok() says whether that worked.
  ExpenseReport(const QString& program_dir, const QString& cuser);
  ~ExpenseReport();

  bool ok() const { return status_.ok(); }
  const xbase::Status& status() const { return status_; }

  // The work table in the order shown (tag `place`, the total row first).
  xbase::Cursor& rows() { return *rows_; }

  // Recomputes every row for the period from the plan table and the
  // ledger view (whose order, position and filter are left alone by reading
  // through cursors of the report's own).
  xbase::Status compute(const std::shared_ptr<xbase::Table>& plan, const std::shared_ptr<xbase::Table>& ledger,
                     const Period& period);

  // The print job: the work rows in their tree order and the title flags
  // with the period.
  printjob::JobTable job_table();
  static printjob::JobText job_text(bool preview, bool sub_items, bool detail_items, bool plan,
                                    const Period& period = {});

  std::string table_path() const { return path_; }

 private:
  xbase::Status add_rows(xbase::Cursor& source, const char* tag, const Period& period, const char* sum_field);
  // Adds to the row of these names (appended when missing, under `parent`'s
  // place); *place is the row's place.
  xbase::Status add_to(const std::string& e1, const std::string& e2, const std::string& e3, int level,
                    const std::string& code, const std::string& parent, const char* sum_field, double amount,
                    std::string* place);

  std::string path_;
  xbase::Status status_;
  std::unique_ptr<xbase::Cursor> rows_;
  std::unique_ptr<xbase::Cursor> finder_;  // tag exp
  uint32_t total_recno_ = 0;
};

}  // namespace velmo::expense
