// Store outcomes become the error numbers the handlers decide on.
#include <gtest/gtest.h>

#include "shell/errors.h"

namespace {

using velmo::errors::Doing;

struct Case {
  xbase::Code code;
  Doing doing;
  int number;
};

class shell_error_number : public ::testing::TestWithParam<Case> {};

TEST_P(shell_error_number, maps_store_code_in_context) {
  const Case c = GetParam();
  EXPECT_EQ(velmo::errors::error_number(xbase::Status(c.code, "x"), c.doing), c.number);
}

INSTANTIATE_TEST_SUITE_P(
    all, shell_error_number,
    ::testing::Values(
        // A corrupt table is 2091 whatever was being done: the check passes it over.
        Case{xbase::Code::corrupt, Doing::open, 2091}, Case{xbase::Code::corrupt, Doing::write, 2091},
        Case{xbase::Code::corrupt, Doing::read, 2091},
        // Held by another workstation: access denied.
        Case{xbase::Code::locked, Doing::open, 1705}, Case{xbase::Code::locked, Doing::write, 1705},
        // A missing file, a missing tag and a missing field are told apart.
        Case{xbase::Code::not_found, Doing::open, 1}, Case{xbase::Code::not_found, Doing::create, 1},
        Case{xbase::Code::not_found, Doing::order, 1683}, Case{xbase::Code::not_found, Doing::field, 12},
        // Printer trouble is 1957, from either code.
        Case{xbase::Code::io_error, Doing::print, 1957}, Case{xbase::Code::not_found, Doing::print, 1957},
        Case{xbase::Code::io_error, Doing::open, 1705}, Case{xbase::Code::io_error, Doing::create, 1102},
        Case{xbase::Code::io_error, Doing::read, 1104}, Case{xbase::Code::io_error, Doing::write, 1105},
        Case{xbase::Code::invalid_argument, Doing::write, 39}, Case{xbase::Code::invalid_argument, Doing::open, 11},
        Case{xbase::Code::read_only, Doing::write, 111}, Case{xbase::Code::exists, Doing::create, 7},
        Case{xbase::Code::unsupported, Doing::order, 114}));

TEST(shell_error_message, is_korean_and_keeps_the_detail) {
  const std::string m = velmo::errors::error_message(2091, "member1.dbf: header");
  EXPECT_EQ(m, "테이블 파일이 손상되었습니다.\n[member1.dbf: header]");
  // A store refusal as a user reads it: Korean first, the store's own words
  // on their own line below.
  EXPECT_EQ(velmo::errors::user_message({xbase::Code::invalid_argument, "field PRICE: 12345678 does not fit N(7,0)"}),
            "숫자가 필드에 들어가지 않습니다. 자료가 잘렸습니다.\n[invalid argument: field PRICE: 12345678 does not fit N(7,0)]");
  EXPECT_EQ(velmo::errors::user_message({xbase::Code::not_found, "basedata/x.dbf: no such table"}, velmo::errors::Doing::open),
            "파일이 없습니다.\n[not found: basedata/x.dbf: no such table]");
  EXPECT_EQ(velmo::errors::error_message(1705), "파일에 접근할 수 없습니다. 다른 컴퓨터에서 사용 중입니다.");
  // An unknown number still says something.
  EXPECT_FALSE(velmo::errors::error_message(99999).empty());
}

}  // namespace
