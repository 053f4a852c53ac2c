// Whether another workstation uses the data: every table file of the
// catalogue that exists is claimed for exclusive use, all at the same time,
// and given back at once.
#pragma once

#include <string>

namespace velmo::dbcheck {

// The names of the tables another process holds open, comma-separated;
// empty when this process could have had every table to itself.
std::string tables_in_use(const std::string& program_dir);

}  // namespace velmo::dbcheck
