// The workstation ID rule and its override.
#include <gtest/gtest.h>

#include "print_qt.h"

#include <QtGlobal>

#include "common/workstation.h"

namespace {

struct IdCase {
  const char* logon;
  const char* id;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << '"' << c.logon << '"'; }

class common_Setpath : public ::testing::TestWithParam<IdCase> {};

TEST_P(common_Setpath, KeepsLettersAndDigitsOfTheUserPart) {
  EXPECT_EQ(velmo::setpath(QString::fromUtf8(GetParam().logon)), QString::fromUtf8(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, common_Setpath,
    ::testing::Values(IdCase{"FRONT-PC#홍길동", "홍길동"},       // Korean user names keep their syllables
                      IdCase{"PC#  john.doe  ", "johndoe"},      // blanks and punctuation go
                      IdCase{"PC#Kim_2024", "Kim2024"},          // digits stay, in order
                      IdCase{"PC#!!!-_.", "cuser"},              // nothing left: "cuser"
                      IdCase{"PC#", "cuser"},                    // no user part
                      IdCase{"", "cuser"},                       // nothing at all
                      IdCase{"justuser", "justuser"},            // no "#": the whole text
                      IdCase{"PC#a#b", "ab"},                    // only the first "#" divides
                      IdCase{"PC#user 01", "user01"},            // inner blanks go as well
                      IdCase{"PC#１２ab", "ab"},                  // full-width digits are not 0 to 9
                      IdCase{"PC#똠이", "똠이"},                  // extended syllables are letters
                      IdCase{"PC#กข홍", "홍"}));                 // letters code page 949 cannot hold go

TEST(common_WorkstationId, OverrideGoesThroughTheSameRule) {
  const QByteArray saved = qgetenv("VELMO_CUSER");
  qputenv("VELMO_CUSER", "demo#테스트-1");
  EXPECT_EQ(velmo::workstation_id(), QStringLiteral("테스트1"));
  qputenv("VELMO_CUSER", "...");
  EXPECT_EQ(velmo::workstation_id(), QStringLiteral("cuser"));
  qunsetenv("VELMO_CUSER");
  const QString platform_id = velmo::workstation_id();
  EXPECT_FALSE(platform_id.isEmpty());
  EXPECT_EQ(velmo::setpath(platform_id), platform_id);  // already in its final form
  if (!saved.isNull()) qputenv("VELMO_CUSER", saved);
}

}  // namespace
