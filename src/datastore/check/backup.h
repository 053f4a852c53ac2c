// The backup copy of the data, with dated generations.
//
// Every file of basedata/ goes into backup/basedata/, every file of
// workdata/ into backup/workdata/, and every file of the program folder
// named "config.*" (the config table, its index, config.ini) into backup/.
//
// Nothing good is ever overwritten by something unproven: each file is first
// copied beside its target under a "~new" name, a table together with its
// index and memo file; the copy must match the source byte for byte, and a
// table copy must open and check clean. Only then is it renamed over the old
// copy. A copy cut short (a full disk, a crash) leaves the old copy whole and
// at worst a "~new" file that the next backup removes; a damaged live table
// never replaces its good backup copy.
//
// After a backup in which every file succeeded, the backup folder is also
// kept as a generation, backup/generations/yyyy.mm.dd/: one a day for the
// last 7 days and the last one of each month for the last 12 months; older
// ones are removed. restore_backup() brings the data back from the backup
// folder or from any generation.
//
// The tables must be closed by the caller first. Copies keep the source's
// modification time. Plain C++ (std::filesystem); paths are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "xbase/status.h"

namespace velmo::dbcheck {

struct BackupResult {
  struct Failure {
    std::string file;    // the data file, relative to the program folder
    std::string reason;  // Korean, with the technical detail after it
  };
  std::vector<Failure> failed;
  std::vector<std::string> copied;  // relative paths of the files backed up
  std::string generation;           // the generation made ("" when none)
  bool ok() const { return failed.empty(); }
  // Korean, one line per failed file, for the desk's message.
  std::string korean_report() const;
};

// `today` is yyyy.mm.dd (the generation's name); empty takes the local date.
BackupResult backup_copy(const std::string& program_dir, const std::string& today = {});

// The generations present, newest first (their names, yyyy.mm.dd).
std::vector<std::string> backup_generations(const std::string& program_dir);

// Brings the data back from backup/ (generation "") or from the generation
// of that name: each table is copied beside its live file, checked, and
// renamed over it. Refused (Code::locked, nothing changed) while any table
// file is held by another workstation. Returns what failed like a backup.
BackupResult restore_backup(const std::string& program_dir, const std::string& generation = {});

// Copies one file over another in one step: the bytes go to `to` + "~new"
// first, are compared with the source, and the copy is then renamed over
// `to`. A failure leaves `to` as it was. Keeps the modification time.
xbase::Status copy_file(const std::string& from, const std::string& to);

}  // namespace velmo::dbcheck
