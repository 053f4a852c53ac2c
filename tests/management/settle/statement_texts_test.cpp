// The title fields of a settlement job.
#include <gtest/gtest.h>

#include "management/settle/statement_texts.h"

namespace st = velmo::settle;

// Pins the exact title strings that heading_text, period_text and bounds_text compose for a
// settlement job. Parts that are switched off or zero drop out of the text, down to an empty
// string.
TEST(settle_texts, Heading) {
  EXPECT_EQ(st::heading_text(QString::fromUtf8("매출현황"), QString::fromUtf8("직원별"), QString::fromUtf8("매출")),
            QString::fromUtf8("매출현황(직원별:매출)"));
  EXPECT_EQ(st::heading_text(QString::fromUtf8("고객현황"), QString::fromUtf8("보너스"), QString::fromUtf8("매출")),
            QString::fromUtf8("고객현황(보너스:매출)"));
}

// Dates are passed in each case; the flags alone decide whether two, one or none of them appear.
TEST(settle_texts, Period) {
  EXPECT_EQ(st::period_text(true, "2024.03.01", true, "2024.03.31"), QString::fromUtf8("기간:2024.03.01~2024.03.31"));
  EXPECT_EQ(st::period_text(true, "2024.03.05", false, "2024.03.05"), QString::fromUtf8("기간:2024.03.05"));
  EXPECT_EQ(st::period_text(false, "2024.03.05", false, "2024.03.05"), QString());
}

TEST(settle_texts, Bounds) {
  // A bound of 0 counts as absent, while 1 is a real bound and prints as 1이상.
  struct Case {
    st::Bounds bounds;
    const char* text;
  } cases[] = {
      {{true, 500000, 100000}, "매상액:500,000이하~100,000이상"},
      {{true, 0, 100000}, "매상액:100,000이상"},
      {{true, 500000, 0}, "매상액:500,000이하"},
      {{true, 999999999, 1}, "매상액:999,999,999이하~1이상"},
      {{true, 0, 0}, ""},
      {{false, 500000, 100000}, ""},  // hidden bounds say nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(st::bounds_text(QString::fromUtf8("매상액"), c.bounds), QString::fromUtf8(c.text)) << c.text;
}
