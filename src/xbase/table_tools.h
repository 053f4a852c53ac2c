// Maintenance over whole tables: the listing of a table (`xbtool dump`) and
// the consistency check (`xbtool check`, the database check).
//
// dump_table() prints the listing format of the reference tables' expect
// files: header bytes, fields, every row with its deleted flag, every tag in
// tag order with deleted rows shown and hidden, and where each seek key lands.
// check_table() reads everything a table is made of and says what does not
// agree: the header against the file size, memo pointers against the memo
// file, every index page's structure, and every tag against its key
// expression evaluated on every row and against its order.
#pragma once

#include <string>
#include <vector>

#include "status.h"

namespace xbase {

// seeks: "TAG=HEX", "HEX" (on the tag of the previous key, else the first
// tag) or "-" (the empty text). Opens the table shared and read-only.
Status dump_table(const std::string& dir, const std::string& table, const std::vector<std::string>& seeks,
                  std::string* out);

// Ok when nothing is wrong; otherwise Code::corrupt with each problem as a
// line of *problems (a table that does not open is one problem).
Status check_table(const std::string& dbf_path, std::vector<std::string>* problems);

}  // namespace xbase
