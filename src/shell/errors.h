// Error numbers: the one place where the table store's outcomes become the
// numbers that the error report shows and that error handlers decide on.
//
// The store reports a few distinct codes (not found, corrupt, locked, I/O
// error, ...). Users, the support line and the handlers of the application
// object and the database check speak in the platform's error numbers: 2091
// "table corrupt" is passed over by the database check, 1429 (an automation
// object's error) is ignored by the application object, 1957 is the printer.
// Every screen turns a failed Status into a number through error_number() and
// into the report's message text through error_message(); nothing else in the
// system spells these numbers.
//
// Plain C++, no Qt: the database check links it too.
#pragma once

#include <string>

#include "xbase/status.h"

namespace velmo::errors {

// The numbers in use. Values are those of the platform the data comes from,
// so that a support person reading an error report recognises them.
inline constexpr int file_not_found = 1;        // a table, index or seed file is missing
inline constexpr int file_in_use = 3;           // file is in use (rename, delete of an open file)
inline constexpr int file_exists = 7;           // file already exists
inline constexpr int bad_argument = 11;         // argument value, type or count invalid
inline constexpr int field_not_found = 12;      // a field name the table does not have
inline constexpr int numeric_overflow = 39;     // a number does not fit its field
inline constexpr int read_only_table = 111;     // change on a table that is read-only
inline constexpr int index_mismatch = 114;      // index does not match the table
inline constexpr int cannot_create = 1102;      // cannot create file
inline constexpr int read_failed = 1104;        // error reading file
inline constexpr int write_failed = 1105;       // error writing to file
inline constexpr int automation = 1429;         // error reported by an automation object
inline constexpr int tag_not_found = 1683;      // index tag not found
inline constexpr int access_denied = 1705;      // file access denied: held by another workstation
inline constexpr int printer = 1957;            // error accessing the printer
inline constexpr int not_supported = 1999;      // function not supported by this store
inline constexpr int table_corrupt = 2091;      // table file reported as corrupt

// What the failing call was doing; it decides between numbers that one store
// code stands for (a missing tag is not a missing file).
enum class Doing {
  open,    // opening a table or its index and memo files
  create,  // creating a table or copying a file into place
  read,    // moving, seeking, reading a row
  write,   // changing a row, appending, packing, building tags
  order,   // setting an order (tag)
  field,   // naming a field
  print,   // handing a job to the printer
};

// REQUIRES: !status.ok()
int error_number(const xbase::Status& status, Doing doing = Doing::open);

// Korean text of the error, as the error report's "오류내용" shows it; the
// store's detail (file name, page), when there is one, follows in brackets
// on a line of its own.
std::string error_message(int number, const std::string& detail = {});

// What a user reads when the store refused something outside the error
// report (a message box, a cell's refused value): the Korean text of the
// error's number, then the technical detail (the store's own words, for
// the support line) on a line of its own. UTF-8.
// REQUIRES: !status.ok()
std::string user_message(const xbase::Status& status, Doing doing = Doing::write);

}  // namespace velmo::errors
