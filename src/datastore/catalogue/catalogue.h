// The catalogue of the system's tables: the one place where every table is
// defined.
//
// For each table it holds where the table lives (program folder, basedata\,
// workdata\), its fields in table order (name in lower case as the system
// writes it, type letter c/n/m, width, decimals), its index tags with their
// key expressions in the order the database check builds them, and where its
// first contents come from when the table file is missing. Everything that
// creates, restores, reindexes or seeds a table reads it from here; nothing
// else in the code spells out a field list.
//
// The per-workstation tables ("t" + workstation ID, "w" + workstation ID)
// and the table browser's scratch table ltemp are built by functions, since
// their names or fields depend on the run. The print-job table "pd" +
// workstation ID has one layout per job and is defined by the print-job code.
//
// Tags added by this system to those of old, each with the key that gives a
// screen its order without a walk over the whole table (the store walks
// only the key range a filter fixes):
//   work  id  id1+id2+ymd, descending: one customer's lines, newest date
//             first; among lines of one date the later row first, exactly
//             as tag ymd filtered to the customer (the visit history).
//   card  id  id1+id2+ymd+workno: one customer's visits in the order of
//             tag workno (the open visit a customer load resumes).
// They live in the structural index like the others, so every xBase program
// that opens the table keeps them up to date; the database check creates
// and rebuilds them with the others, and an installation made before they
// existed gets them at its next start (datastore/upgrade).
//
// Plain C++ over the table store; no Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/schema.h"
#include "xbase/status.h"

namespace velmo::catalogue {

// Folders under the program folder.
enum class Folder {
  program,   // the program folder itself
  basedata,  // master tables
  workdata,  // running records
  temp,      // the table browser's work copies
};

// Where a missing table's first contents come from; a table lists the
// alternatives the database check tries, from left to right.
enum class Origin {
  backup,         // the file of the same name in backup\basedata\ or backup\workdata\ (memo file too)
  install,        // the file of the same name in install\ (shipped seed)
  empty,          // created empty from the field list
  address_build,  // made by the address build of the database check from posddds
  shipped,        // comes with the installation; the system never creates it
};

struct TableDef {
  std::string name;                  // lower case, the file name without ".dbf"
  Folder folder = Folder::program;
  std::vector<xbase::FieldSpec> fields;  // in table order; type letters lower case
  std::vector<xbase::TagSpec> tags;      // in build order
  std::vector<Origin> first_contents;

  // A table with a memo field keeps a .fpt beside the .dbf; every copy,
  // backup and restore moves both files, and the table is unusable without it.
  bool has_memo() const;
  // The field of that name (any case), or nullptr.
  const xbase::FieldSpec* field(std::string_view field_name) const;
  // The tag of that name (any case), or nullptr.
  const xbase::TagSpec* tag(std::string_view tag_name) const;
  // ".dbf", then ".cdx" when the table has tags, then ".fpt" when it has memos.
  std::vector<std::string> file_extensions() const;
};

// Every fixed table of the system, in the catalogue's order: config, member1,
// tel, member2, menulist, order2, inout, iodetail, posddds, adposddd, hancode,
// work, card, worker, worktime, preport, daymemo, expdmoney, exppmoney,
// expmoney, delete, posddd1, posddd2, posddd3.
const std::vector<TableDef>& tables();

// The table of that name, without regard to case; nullptr when the name is
// not a fixed table of the catalogue (temporary tables are not found here).
const TableDef* find(std::string_view name);

// "" for the program folder, else "basedata", "workdata" or "temp".
const char* folder_name(Folder folder);
// The folder under program_dir (program_dir itself for Folder::program).
std::string folder_path(Folder folder, const std::string& program_dir);
// <program_dir>/<folder>/<name>.dbf
std::string table_path(const TableDef& def, const std::string& program_dir);

// Fills row `row` (counting from 1) of a field list with one field row,
// growing the list when the row lies beyond its end. The type letter is kept
// in lower case. Refuses, leaving the list alone, a name that is empty or
// longer than 10 characters, a type other than c, n or m, and a width or
// decimals that the type cannot hold (c: 1-254; n: 1-20, decimals 0-15 and at
// most width - 2; m: width 4 or 0, no decimals).
xbase::Status mkdbf(std::vector<xbase::FieldSpec>& list, int row, std::string_view name, char type,
                 int width, int decimals = 0);

// What create() does when the table file is already there.
enum class Existing {
  refuse,   // Code::exists, nothing touched: a table that exists is never replaced by accident
  replace,  // scratch tables that are made afresh each time
};

// Creates the table of `def` as <dir>/<name>.dbf with its tags (.cdx) and,
// with memo fields, its memo file (.fpt). `dir` is made when missing. An
// index or memo file of that name that the new table would not have (left by
// a lost table) is removed, so it cannot be taken for the new table's own.
xbase::Status create(const TableDef& def, const std::string& dir, Existing existing = Existing::refuse);

// "t" + workstation ID in the program folder: the fields of work, no tags
// (the conversion of an old-layout work table).
TableDef work_copy(std::string_view cuser);

// "w" + workstation ID in the program folder: the expense report's work
// table, with tags exp and code, and our field `place` with its tag: the
// row's place in the category tree (expenses/report.h).
TableDef expense_report(std::string_view cuser);

// ltemp in temp\: the fields of the table being browsed, no tags. The fields
// keep the browsed table's types, which may be others than c, n and m.
TableDef browse_scratch(const std::vector<xbase::Field>& browsed_fields);

}  // namespace velmo::catalogue
