// The program folder a whole-run test starts from: what an installation puts
// into a fresh folder, then the start-up check of one workstation run over
// it, so the tables a run opens are all there and indexed.
#pragma once

#include <QString>

#include "datastore/check/check.h"
#include "datastore/check/folder.h"

namespace velmo::testing {

// Lays out the shipped files in `dir` and runs the check as `cuser` there.
inline void lay_out_checked_folder(const QString& dir, const char* cuser = "desk1") {
  lay_out_fresh_folder(dir);
  velmo::dbcheck::Check check(dir.toStdString(), cuser);
  check.open();
  check.run();
  check.close();
}

}  // namespace velmo::testing
