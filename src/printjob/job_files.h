// Where a workstation's print job lives.
//
// A print job is two files in the program folder, named after the
// workstation ID: the job table "pd<cuser>.dbf" (with, for a settlement, its
// index "pd<cuser>.cdx") and the job text file "pd<cuser>.txt". Both
// programs find the files through JobPlace, so the names are spelled once.
// The job table's existence is the workstation's "print program busy" mark.
#pragma once

#include <QString>

namespace velmo::printjob {

struct JobPlace {
  QString folder;  // the program folder
  QString cuser;   // the workstation ID

  QString base() const;        // folder + "/pd" + cuser
  QString table_path() const;  // ... ".dbf"
  QString index_path() const;  // ... ".cdx"
  QString text_path() const;   // ... ".txt"
};

// The print program's file in `folder`: "krinp.exe" on Windows, "krinp"
// elsewhere.
QString krinp_program_path(const QString& folder);

// Removes the job's text file and then its table (the order matters: a
// writer that sees the table gone knows the text file is free as well).
// Files that are not there are passed over. False when a file that exists
// could not be removed.
bool remove_job_files(const JobPlace& place);

}  // namespace velmo::printjob
