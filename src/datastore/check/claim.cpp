/*
 * Probes the catalogued table files by opening each existing one for exclusive use, and names
 * those that are locked. The answer holds for the moment of the call, since the claims end on
 * return.
 */
#include "datastore/check/claim.h"

#include <memory>
#include <vector>

#include "datastore/catalogue/catalogue.h"
#include "xbase/io.h"

namespace velmo::dbcheck {

std::string tables_in_use(const std::string& program_dir) {
  std::vector<std::unique_ptr<xbase::File>> held;  // all claims at once, then given back
  std::string in_use;
  for (const catalogue::TableDef& def : catalogue::tables()) {
    const std::string dbf = catalogue::table_path(def, program_dir);
    if (!xbase::filesystem().exists(dbf)) continue;
    xbase::FileOpen how;
    how.write = true;
    how.share = xbase::OpenShare::exclusive;
    auto f = xbase::filesystem().open(dbf, how);
    // A `locked` failure adds a name, in catalogue order, as in "card, work"; other open errors
    // add nothing.
    if (f.ok())
      held.push_back(std::move(f.value()));
    else if (f.status().code() == xbase::Code::locked)
      in_use += (in_use.empty() ? "" : ", ") + def.name;
  }
  return in_use;
}

}  // namespace velmo::dbcheck
