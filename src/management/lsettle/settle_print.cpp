/*
 * Turns the form's state into the two parts of a print job. The table part carries a fill callback
 * that runs one of four builders into the job's cursor; the text part carries the title kind,
 * heading, period and bounds. print_statement() makes both and passes them to the writer.
 */
#include "settle_print.h"

#include "printjob/job_kinds.h"

namespace velmo::settle {

namespace {
xbase::Status missing(const char* table) {
  return {xbase::Code::not_found, std::string("settlement: the table ") + table + " is not open"};
}
// An absent cursor gives a null pointer, which the fill callback later reports as a missing table.
std::shared_ptr<xbase::Table> table_of(const std::optional<xbase::Cursor>& cursor) {
  return cursor ? cursor->table_ptr() : std::shared_ptr<xbase::Table>();
}
}  // namespace

SettleTables tables_of(const std::optional<xbase::Cursor>& work, const std::optional<xbase::Cursor>& card,
                       const std::optional<xbase::Cursor>& member1) {
  return {table_of(work), table_of(card), table_of(member1)};
}

printjob::JobTable statement_job(const SettleForm& form, const SettleTables& tables, ReviewRows review) {
  printjob::JobTable job;
  job.fields = printjob::settle_fields();
  job.tags = printjob::settle_tags();
  job.remove_old_index = true;
  // The choices are taken now: the job is built from what the screen showed
  // when the button was pressed.
  const Statement statement = form.statement();
  const settle::GroupBy by = form.group_by();
  const settle::Period period = form.period();
  const settle::Bounds bounds = form.bounds();
  // Everything is captured by value, so the callback does not depend on the form afterwards, and
  // its shared pointers keep the tables alive.
  job.fill = [=](xbase::Cursor& out) -> xbase::Status {
    switch (statement) {
      case Statement::sales:
        if (!tables.work) return missing("work");
        if (!tables.card) return missing("card");
        return settle::dodbf111(tables.work, tables.card, period, by, out);
      case Statement::services:
        // Each case checks just the tables its builder takes, so this statement can be built
        // without the card table.
        if (!tables.work) return missing("work");
        return settle::dodbf112(tables.work, period, by, out);
      case Statement::customer_amounts:
        if (!tables.card) return missing("card");
        if (!tables.member1) return missing("member1");
        return settle::dodbf211(tables.card, tables.member1, period, bounds, out);
      case Statement::customer_bonus: {
        if (!tables.member1) return missing("member1");
        xbase::Status s = settle::dodbf212(tables.member1, bounds, out);
        // Runs on the filled job rows and not after a failed build. The job goes on once the
        // review returns.
        if (s.ok() && review) review(out);
        return s;
      }
    }
    return {};
  };
  return job;
}

printjob::JobText statement_text(const SettleForm& form) {
  return printjob::settle_text(form.title_kind(), form.heading_field(), form.period_field(), form.bounds_field());
}

printjob::WriteResult print_statement(const SettleForm& form, const SettleTables& tables, printjob::JobWriter& writer,
                                      ReviewRows review) {
  // Both arguments are complete before write() starts, so table and text describe the same choices
  // even if the form changes during the wait.
  return writer.write(statement_job(form, tables, std::move(review)), statement_text(form));
}

}  // namespace velmo::settle
