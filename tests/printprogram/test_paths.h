// Where the tests find the source tree and the laid-out program folder:
// the test environment's VELMO_SOURCE_DIR / VELMO_PROGRAM_DIR, else the
// folders the build was configured with.
#pragma once

#include <QString>
#include <QtGlobal>

namespace velmo::testing {

inline QString source_dir() {
  const QString env = qEnvironmentVariable("VELMO_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(VELMO_TEST_SOURCE_DIR) : env;
}

inline QString program_dir() {
  const QString env = qEnvironmentVariable("VELMO_PROGRAM_DIR");
  return env.isEmpty() ? QStringLiteral(VELMO_TEST_PROGRAM_DIR) : env;
}

}  // namespace velmo::testing
