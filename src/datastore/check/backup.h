// The backup copy of the data, one generation deep.
//
// Every file of basedata/ goes into backup/basedata/, every file of
// workdata/ into backup/workdata/, and every file of the program folder
// named "config.*" (the config table, its index, config.ini) into backup/.
// Existing copies are overwritten; copies keep the source's modification
// time. The tables must be closed by the caller first. Data comes back from
// the backup only through the first contents of the database check, one
// missing table at a time.
//
// Plain C++ (std::filesystem); paths are UTF-8.
#pragma once

#include <string>

#include "xbase/status.h"

namespace velmo::dbcheck {

// Copies everything it can; the first failure is returned after the rest
// was tried (Code::io_error, naming the file).
xbase::Status backup_copy(const std::string& program_dir);

// Copies one file over another, keeping the modification time.
xbase::Status copy_file(const std::string& from, const std::string& to);

}  // namespace velmo::dbcheck
