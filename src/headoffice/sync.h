// velmosync: every catalogue table of one program folder copied into the
// head office's PostgreSQL database, incrementally.
//
// A run, table by table in the catalogue's order, opens the table shared
// and read-only through the store (the desk goes on working; nothing is ever
// written to the table files) and, in one transaction per table, serialised
// per shop and table by an advisory lock:
//  1. hashes every row (its bytes, and its memos) and compares the hashes
//     with the previous run's, kept in the table velmo_sync as one digest
//     per block of rows, and for a block that differs with the row hashes
//     stored in the mirrored table; then deletes the rows that changed and
//     copies them anew (COPY), with the rows that are new;
//  2. a table seen for the first time, or with fewer rows than at the
//     previous run (packed, zapped, or cut back by a repair), has the shop's
//     rows of it replaced: deleted, and every row copied.
// A run killed at any point leaves each table as it was before that table's
// transaction; a run with nothing new writes nothing at all.
//
// Shops are told apart by the column shop: the setting "HeadOffice" "Shop",
// or the shop ID when it is empty. Views over the mirrored tables give the
// settlement statements' figures for all shops (views.cpp).
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "pg.h"

namespace velmo::headoffice {

struct SyncSettings {
  QString folder;  // the program folder
  PgLogin login;
  std::string shop;  // UTF-8
};

// Reads config.ini of the program folder (which must be the current program
// folder): false with a Korean *error when the settings cannot be used (a
// password in the connection string, an unreadable password file, a
// connection string libpq cannot read).
bool settings_from_folder(const QString& folder, SyncSettings* out, QString* error);

struct TableReport {
  enum class Outcome { unchanged, updated, replaced, missing, failed };
  std::string table;
  Outcome outcome = Outcome::unchanged;
  uint32_t rows = 0;     // rows in the table file
  uint32_t sent = 0;     // rows copied in this run
  uint32_t removed = 0;  // rows deleted from the database before the copy
  QString message;       // Korean, for a failure
};

struct SyncReport {
  bool connected = false;
  QString error;  // Korean: why nothing could be done
  std::vector<TableReport> tables;
  bool ok() const;
  // One line per table and a last line, Korean, for the log.
  QStringList lines() const;
};

// Rows per block of the stored digests.
inline constexpr uint32_t kBlockRows = 1024;

SyncReport run_sync(const SyncSettings& settings);

// Creates the mirrored tables, velmo_sync and the views when missing.
bool ensure_schema(Pg& pg, std::string* error);

}  // namespace velmo::headoffice
