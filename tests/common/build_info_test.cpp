// The maker's addresses come from the build settings, and the main caption
// is put together from them without blanks.
#include <gtest/gtest.h>

#include "common/build_info.h"
#include "print_qt.h"

namespace {

TEST(common_BuildInfo, AddressesAreTheBuildSettings) {
  EXPECT_EQ(velmo::maker_web(), QStringLiteral(TEST_MAKER_WEB));
  EXPECT_EQ(velmo::maker_home(), QStringLiteral(TEST_MAKER_HOME));
  EXPECT_EQ(velmo::update_list_url(), QStringLiteral(TEST_UPDATE_LIST_URL));
  EXPECT_EQ(velmo::main_caption(), QStringLiteral("Velmora[" TEST_MAKER_WEB "]02-555-0190"));
}

}  // namespace
