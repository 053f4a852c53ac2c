// The settlement journal: a checkout that is killed (or whose disk fills)
// between the visit row and the customer row is finished at the next start.
//
// A checkout writes, in this order: the journal (visit key and customer
// key, written aside and renamed into place), the visit row in one write
// (`check` 1 with `stock1`, `use` and `stock2`), the customer row in one
// write (`date2` and `bounus`), and then removes the journal. The visit row
// is the ledger: a journal found later is finished from it. A settled visit
// gives its customer `date2` = the visit's `ymd` and `bounus` = its `stock2`;
// an open visit means the crash came before anything was stored, and
// nothing is changed. Finishing twice changes nothing more.
//
// Each workstation has its own journal, "settle" + workstation ID + ".txt"
// in the program folder. A workstation finishes its own at start; the
// database check, which has every table to itself, finishes all of them.
// Plain C++ over the table store; paths are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "xbase/status.h"

namespace velmo::dbcheck {

std::string settlement_journal_path(const std::string& program_dir, const std::string& cuser);

// Writes the journal of one settlement (keys as stored: ymd + workno, id1 + id2).
xbase::Status begin_settlement(const std::string& journal, const std::string& visit_key,
                               const std::string& customer_key);
// Removes it once both rows are written.
xbase::Status end_settlement(const std::string& journal);

// Finishes the journals of `cuser` (every workstation's when empty) left in
// the program folder. `done` gets one Korean line per customer row put
// right.
xbase::Status finish_settlements(const std::string& program_dir, const std::string& cuser,
                                 std::vector<std::string>* done);

}  // namespace velmo::dbcheck
