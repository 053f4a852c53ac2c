// The staff tables the attendance windows open under their own names.
//
// The attendance clock and the work-time settlement work on the staff table
// `worker` (basedata, tag code1), the clock records `worktime` (workdata, tag
// worktime on time1), the pay records `preport` (workdata, tag preport on
// time1) and the day memos `daymemo` (workdata, tag daymemo on date), besides
// the shared cursors of the run. StaffTables opens them from the program
// folder, each cursor on its tag. The deletion log `delete` (workdata) is
// not one of the tables the database check makes: delete_log() opens it and
// creates it first when it is missing.
//
// Plain C++ over the table store; no widgets.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "xbase/table.h"

namespace velmo::attend {

struct StaffTables {
  std::optional<xbase::Cursor> worker;    // tag code1
  std::optional<xbase::Cursor> worktime;  // tag worktime
  std::optional<xbase::Cursor> preport;   // tag preport
  std::optional<xbase::Cursor> daymemo;   // tag daymemo
  QString program_dir;

  // Opens the four tables of `program_dir`. On a failure the tables opened so
  // far stay open, `failed` names the table that failed and its status is
  // returned.
  xbase::Status open(const QString& program_dir, std::string* failed = nullptr);
  bool all_open() const { return worker && worktime && preport && daymemo; }
  // Lets the cursors go and closes the tables' files (once no other cursor
  // of the process holds them).
  void close();
  ~StaffTables() { close(); }
};

// <program_dir>/workdata/delete.dbf, created when missing, on stored order.
xbase::Result<xbase::Cursor> delete_log(const QString& program_dir);

}  // namespace velmo::attend
