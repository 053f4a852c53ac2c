// Puts the test environment in place before any test code runs, so a test
// binary behaves the same under ctest, under a debugger or run by hand:
// headless Qt, and the folders of the source tree, the shared reference
// material and the laid-out program folder. Values already set win.
#include <cstdlib>

namespace {

void set_default(const char* name, const char* value) {
#ifdef _WIN32
  if (!std::getenv(name)) _putenv_s(name, value);
#else
  setenv(name, value, 0);
#endif
}

struct TestEnvironment {
  TestEnvironment() {
    set_default("QT_QPA_PLATFORM", "offscreen");
    set_default("VELMO_SHARED_DIR", VELMO_TEST_SHARED_DIR);
    set_default("VELMO_PROGRAM_DIR", VELMO_TEST_PROGRAM_DIR);
    set_default("VELMO_SOURCE_DIR", VELMO_TEST_SOURCE_DIR);
  }
};

const TestEnvironment environment;

}  // namespace
