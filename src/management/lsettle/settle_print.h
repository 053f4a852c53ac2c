// What the settlement screen's print button hands over.
//
// statement_job() turns the screen's state into the print job: the job table
// (the settlement fields with the tag `name`, a leftover index file removed
// first) filled by the builder of the chosen statement, and the job text
// ("settle1" for the sales and service statements, "settle2" for the
// customer statements, always previewed, with the three Line1 fields).
// print_statement() gives both to the JobWriter, which waits for the
// previous job, writes the files and starts krinp (printjob/writer.h).
//
// The bonus-balance statement shows its rows for a last look before they go
// out: `review` is called with a cursor on the filled job table and returns
// when the user is done; rows changed there are printed as changed.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "xbase/table.h"
#include "management/lsettle/settle_form.h"
#include "printjob/writer.h"

namespace velmo::settle {

// The tables the statements read: the order lines (`work`), the visit rows
// (`card`) and the customers (`member1`).
struct SettleTables {
  std::shared_ptr<xbase::Table> work;
  std::shared_ptr<xbase::Table> card;
  std::shared_ptr<xbase::Table> member1;
};

// The tables behind the screens' shared cursors; a cursor that is not open
// gives no table, and the statements that need it report so.
SettleTables tables_of(const std::optional<xbase::Cursor>& work, const std::optional<xbase::Cursor>& card,
                       const std::optional<xbase::Cursor>& member1);

using ReviewRows = std::function<void(xbase::Cursor& job)>;

printjob::JobTable statement_job(const SettleForm& form, const SettleTables& tables, ReviewRows review = {});
printjob::JobText statement_text(const SettleForm& form);

printjob::WriteResult print_statement(const SettleForm& form, const SettleTables& tables, printjob::JobWriter& writer,
                                      ReviewRows review = {});

}  // namespace velmo::settle
