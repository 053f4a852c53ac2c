/*
 * Sums planned and spent money by category in a work table and hands the rows to a print job. The
 * constructor makes the table and its total row; if that fails, compute() returns the same status.
 * compute() clears the sums and has add_rows() read the plan and then the ledger, calling add_to()
 * for the levels a row names, from the top down, because a lower level builds its place from the
 * one above. Separate cursors on the one table keep display, lookup and loops from moving each
 * other.
 */
#include "expenses/report.h"

#include <QDir>

#include "common/cp949.h"
#include "common/dates.h"
#include "datastore/catalogue/catalogue.h"
#include "expenses/views.h"
#include "printjob/job_kinds.h"

namespace velmo::expense {

namespace {
// A row's place in the tree: for each of the three levels its two code
// digits and its name, so that the "place" order lists every item under
// its parent. The work table's "place" field is as wide.
constexpr size_t kPlaceWidth = 3 * (2 + kNameWidth);
}  // namespace

// While the other end is still invalid there is nothing to limit against, and the date is taken as
// given.
void Period::set_from(const QDate& d) { from = to.isValid() && d > to ? to : d; }
void Period::set_to(const QDate& d) { to = from.isValid() && d < from ? from : d; }

void Period::previous_month() {
  // From 2024.03.15 this gives 2024.02.01, and the to-date, worked out from the from-date just
  // moved, becomes 2024.02.29. The old to-date plays no part.
  from = first_of_month(add_months(first_of_month(from), -1));
  to = last_of_month(from);
}
void Period::next_month() {
  from = first_of_month(add_months(first_of_month(from), 1));
  to = last_of_month(from);
}
void Period::previous_year() {
  from = QDate(from.year() - 1, 1, 1);
  // Reads the year already moved by the line above, so it must not be shifted again: 2024.03.15
  // gives 2023.01.01 to 2023.12.31.
  to = QDate(from.year(), 12, 31);
}
void Period::next_year() {
  from = QDate(from.year() + 1, 1, 1);
  to = QDate(from.year(), 12, 31);
}
QString Period::from_text() const { return date_text(from); }
QString Period::to_text() const { return date_text(to); }

ExpenseReport::ExpenseReport(const QString& program_dir, const QString& cuser) {
  const catalogue::TableDef def = catalogue::expense_report(cuser.toStdString());
  path_ = catalogue::table_path(def, QDir(program_dir).absolutePath().toStdString());
  status_ = catalogue::create(def, catalogue::folder_path(def.folder, QDir(program_dir).absolutePath().toStdString()),
                              catalogue::Existing::replace);
  // Leaves both cursors null. rows() dereferences without a test, so callers must check ok()
  // first.
  if (!status_.ok()) return;
  // The work table is this workstation's own (named after it) and lives only
  // while the report does: held exclusively, its many small updates take no
  // locks and its rows stay cached, which matters on a network share.
  auto t = xbase::open_table(path_, {xbase::Share::exclusive});
  if (!t.ok()) {
    status_ = t.status();
    return;
  }
  rows_ = std::make_unique<xbase::Cursor>(t.value());
  finder_ = std::make_unique<xbase::Cursor>(t.value());
  status_ = rows_->append({xbase::FieldValue::of_number("id", 1),
                           xbase::FieldValue::of_text("exp1", stored(QStringLiteral("전체"), kNameWidth))});
  if (!status_.ok()) return;
  // Kept because the name cannot identify the total row: a main item may be called the same.
  total_recno_ = rows_->recno();
  rows_->set_order("place");
  // Ordered by the three names for the lookups in add_to(), which thus leave the position of rows_
  // alone.
  finder_->set_order("exp");
  rows_->first();
}

ExpenseReport::~ExpenseReport() {
  finder_.reset();
  if (rows_) {
    // The table is reached through rows_, so a pointer is taken before the cursor goes; the table
    // is closed after both cursors are gone.
    std::shared_ptr<xbase::Table> t = rows_->table_ptr();
    rows_.reset();
    t->close();
  }
}

// Finds or creates one category row and adds the amount to it. The names must come padded to
// kNameWidth, or their concatenation would not match the key. The place handed back is read from
// the row itself, so a later source row with a different code still puts its sub-items under the
// place its parent got when it was created.
xbase::Status ExpenseReport::add_to(const std::string& e1, const std::string& e2, const std::string& e3, int level,
                                 const std::string& code, const std::string& parent, const char* sum_field,
                                 double amount, std::string* place) {
  const std::string key = e1 + e2 + e3;
  xbase::Status s = finder_->seek(key);
  if (!s.ok()) return s;
  // The total row is named "전체" too; a main item of that name has its own row.
  while (finder_->found() && !finder_->eof() && finder_->recno() == total_recno_) {
    // Rows with equal keys are neighbours in this order, so a main item sharing the total's name,
    // if there is one, is the next row. A different key means it does not exist yet.
    finder_->next();
    if (finder_->eof() || finder_->key() != key) {
      finder_->seek(std::string(1, '\xff'));  // leave it on no row
      break;
    }
  }
  if (finder_->eof() || finder_->recno() == 0) {
    // Under its parent: the parent's place, this level's code digits, its name.
    const std::string& name = level == 1 ? e1 : level == 2 ? e2 : e3;
    // For level 2 with code 0305, this keeps the parent's first 2 + kNameWidth bytes, then adds
    // "05" and the sub-item's name. A parent shorter than that would shift the fields, which is
    // why places are handed around at full padded width.
    const std::string own = parent.substr(0, size_t(level - 1) * (2 + kNameWidth)) +
                            cp949::pad(code.substr(size_t(level - 1) * 2, 2), 2) + name;
    s = finder_->append({xbase::FieldValue::of_number("id", level), xbase::FieldValue::of_raw("exp1", e1),
                         xbase::FieldValue::of_raw("exp2", e2), xbase::FieldValue::of_raw("exp3", e3),
                         xbase::FieldValue::of_raw("code", code),
                         xbase::FieldValue::of_raw("place", cp949::pad(own, kPlaceWidth))});
    if (!s.ok()) return s;
  }
  *place = cp949::pad(finder_->text("place"), kPlaceWidth);
  return finder_->set_number(sum_field, finder_->number(sum_field) + amount);
}

xbase::Status ExpenseReport::add_rows(xbase::Cursor& source, const char* tag, const Period& period, const char* sum_field) {
  const std::string from = period.from_text().toStdString(), to = period.to_text().toStdString();
  const std::string blank(kNameWidth, ' ');
  xbase::Status s = source.set_order(tag);
  if (!s.ok()) return s;
  // A cursor of its own for the total row, since finder_ moves with each category looked up.
  xbase::Cursor total(rows_->table_ptr());
  // Needs a tag that sorts by ymd: the loop starts near the from-date and stops at the first row
  // past the to-date. Dates as yyyy.mm.dd text compare in calendar order, so plain string
  // comparison is enough.
  for (source.seek_nearest(from); !source.eof(); source.next()) {
    const std::string ymd = cp949::pad(source.text("ymd"), kDateWidth);
    if (ymd > to) break;
    if (ymd < from) continue;
    const double a = source.number("money");
    const std::string e1 = cp949::pad(source.text("exp1"), kNameWidth);
    const std::string e2 = cp949::pad(source.text("exp2"), kNameWidth);
    const std::string e3 = cp949::pad(source.text("exp3"), kNameWidth);
    const std::string code = cp949::pad(source.text("code"), kCodeWidth);
    if (!(s = total.go(total_recno_)).ok()) return s;
    if (!(s = total.set_number(sum_field, total.number(sum_field) + a)).ok()) return s;
    std::string main, sub, detail;
    // The amount goes in full to the total and to each level named: 10000 with main, sub and
    // detail names adds 10000 to four rows. Summing the whole column would therefore count it
    // several times.
    if (!(s = add_to(e1, blank, blank, 1, code, {}, sum_field, a, &main)).ok()) return s;
    if (!is_blank(e2) && !(s = add_to(e1, e2, blank, 2, code, main, sum_field, a, &sub)).ok()) return s;
    // Without a sub-item the detail item hangs directly under the main item. The main item's
    // padded place then supplies blanks for the middle level, which sort ahead of sub-items with
    // code digits.
    if (!is_blank(e3) && !(s = add_to(e1, e2, e3, 3, code, is_blank(e2) ? main : sub, sum_field, a, &detail)).ok())
      return s;
  }
  return xbase::Status();
}

xbase::Status ExpenseReport::compute(const std::shared_ptr<xbase::Table>& plan, const std::shared_ptr<xbase::Table>& ledger,
                                  const Period& period) {
  if (!ok()) return status_;
  xbase::Cursor all(rows_->table_ptr());
  xbase::Status s;
  // Rows from earlier periods are still in the table, so their sums must be cleared before
  // anything is added. An error from here on returns at once and leaves the sums partly computed.
  for (all.first(); !all.eof(); all.next())
    if (!(s = all.replace({xbase::FieldValue::of_number("money1", 0), xbase::FieldValue::of_number("money2", 0),
                           xbase::FieldValue::of_number("money3", 0)}))
             .ok())
      return s;
  // Either table may be null; its sums then stay zero, so without a plan the difference equals the
  // amount spent.
  if (plan) {
    xbase::Cursor p(plan);
    if (!(s = add_rows(p, "exppmoney", period, "money1")).ok()) return s;
  }
  if (ledger) {
    xbase::Cursor l(ledger);
    if (!(s = add_rows(l, "expdmoney", period, "money2")).ok()) return s;
  }
  // Runs after both passes because either can add rows and change sums. Planned 50000 and spent
  // 62000 gives 12000; a negative figure means less was spent than planned.
  for (all.first(); !all.eof(); all.next())
    if (!(s = all.set_number("money3", all.number("money2") - all.number("money1"))).ok()) return s;
  rows_->first();
  return xbase::Status();
}

printjob::JobTable ExpenseReport::job_table() {
  printjob::JobTable job;
  job.fields = printjob::exprep_fields();
  std::shared_ptr<xbase::Table> work = rows_ ? rows_->table_ptr() : nullptr;
  // Runs when the job is filled, not here. It captures the table rather than this object, but the
  // destructor closes that table, so the job has to be filled while the report is open.
  job.fill = [work](xbase::Cursor& out) -> xbase::Status {
    if (!work) return xbase::Status(xbase::Code::not_found, "no work table");
    xbase::Cursor in(work);
    in.set_order("place");
    for (in.first(); !in.eof(); in.next()) {
      xbase::Status s = out.append({xbase::FieldValue::of_number("id", in.number("id")),
                                 xbase::FieldValue::of_raw("exp1", cp949::pad(in.text("exp1"), kNameWidth)),
                                 xbase::FieldValue::of_raw("exp2", cp949::pad(in.text("exp2"), kNameWidth)),
                                 xbase::FieldValue::of_raw("exp3", cp949::pad(in.text("exp3"), kNameWidth)),
                                 xbase::FieldValue::of_raw("note", cp949::pad(in.text("note"), kNameWidth)),
                                 xbase::FieldValue::of_number("money1", in.number("money1")),
                                 xbase::FieldValue::of_number("money2", in.number("money2")),
                                 xbase::FieldValue::of_number("money3", in.number("money3")),
                                 xbase::FieldValue::of_raw("code", cp949::pad(in.text("code"), kCodeWidth))});
      if (!s.ok()) return s;
    }
    return xbase::Status();
  };
  return job;
}

printjob::JobText ExpenseReport::job_text(bool preview, bool sub_items, bool detail_items, bool plan,
                                          const Period& period) {
  printjob::JobText t = printjob::exprep_text(preview, sub_items, detail_items, plan);
  // The period in the first title field, as the settlement carries it.
  if (period.from.isValid() && !t.lines.empty())
    t.lines[0].second = printjob::join_fields({QStringLiteral("기간:") + period.from_text() + QLatin1Char('~') + period.to_text(),
                                              sub_items ? "1" : "0", detail_items ? "1" : "0", plan ? "1" : "0", QString()});
  return t;
}

}  // namespace velmo::expense
