// The attendance clock's rules over real staff tables: time worked, clock
// in and out, the staff search.
#include <gtest/gtest.h>

#include "management/attendance/clock.h"
#include "staff_fixture.h"

using velmo::attend::Action;
using velmo::attend::Clock;
using velmo::attend::Outcome;
using velmo::attend::worked_time;

namespace {

// One row of the span table: two stamps written as "yyyy.MM.dd hh:mm:ss" and the expected time
// between them as "hh:mm:ss". The loop below tests worked against nullptr to decide whether a
// result or a refusal is expected.
struct SpanCase {
  const char* time1;
  const char* time2;
  const char* worked;  // nullptr: refused
};

// Differences are taken over whole dates, not over the clock part alone. From 03.31 22:00:00 to
// 04.01 06:00:00 is two hours up to midnight plus six after it, 08:00:00; four days and 03:59:59
// make 96 + 3 hours, 99:59:59. One second more needs a third hour digit and is refused.
TEST(AttendWorkedTime, Spans) {
  const SpanCase cases[] = {
      {"2024.03.05 09:00:00", "2024.03.05 18:30:15", "09:30:15"},
      {"2024.03.31 22:00:00", "2024.04.01 06:00:00", "08:00:00"},  // over midnight and month end
      {"2024.03.05 09:00:50", "2024.03.05 10:00:10", "00:59:20"},
      {"2024.03.01 00:00:00", "2024.03.05 03:59:59", "99:59:59"},  // the most accepted
      {"2024.03.01 00:00:00", "2024.03.05 04:00:00", nullptr},     // 100:00:00
      {"2024.03.05 09:00:00", "2024.03.05 09:00:00", "00:00:00"},
      {"2024.03.05 09:00:01", "2024.03.05 09:00:00", nullptr},     // clock set back
      {"2024.02.28 23:00:00", "2024.02.29 01:00:00", "02:00:00"},  // leap day
      {"", "2024.03.05 09:00:00", nullptr},
      {"2024.13.05 09:00:00", "2024.03.05 09:00:00", nullptr},
  };
  for (const SpanCase& c : cases) {
    const auto got = worked_time(c.time1, c.time2);
    if (c.worked) {
      // Fatal on purpose: the next line dereferences the result, which an empty one would not
      // allow.
      ASSERT_TRUE(got) << c.time1 << " - " << c.time2;
      EXPECT_EQ(got->toStdString(), c.worked) << c.time1 << " - " << c.time2;
    } else {
      EXPECT_FALSE(got) << c.time1 << " - " << c.time2;
    }
  }
}

class AttendClock : public ::testing::Test {
 protected:
  attend_test::Folder f;
  // A fatal failure here keeps the test body from running over tables that did not open.
  void SetUp() override { ASSERT_TRUE(f.ok); }
  // The Clock works on the fixture's own cursors, so the member it finds is also the current row
  // of f.t.worker.
  Clock clock() { return Clock(*f.t.worker, *f.t.worktime); }
};

TEST_F(AttendClock, InThenOutClosesTheShiftWithItsTime) {
  f.member("W000001", "12", QStringLiteral("김하나"));
  Clock c = clock();
  EXPECT_EQ(c.clock("W000001", Action::clock_in, "2024.03.05 09:00:00"), Outcome::clocked_in);
  EXPECT_EQ(c.clock("W000001", Action::clock_in, "2024.03.05 09:10:00"), Outcome::already_open);
  // The refused second clock-in must not have appended a row.
  EXPECT_EQ(f.rows(*f.t.worktime), 1);
  EXPECT_EQ(c.clock("W000001", Action::clock_out, "2024.03.05 18:30:15"), Outcome::clocked_out);
  // The record number is kept, so later checks can tell this shift from the one opened the day
  // after.
  const uint32_t r = c.latest_record("W000001");
  EXPECT_EQ(f.field(*f.t.worktime, r, "time1"), "2024.03.05 09:00:00");
  EXPECT_EQ(f.field(*f.t.worktime, r, "time2"), "2024.03.05 18:30:15");
  EXPECT_EQ(f.field(*f.t.worktime, r, "time3"), "09:30:15");
  // Closing a shift leaves time4 blank; a pay run puts its pay date there.
  EXPECT_EQ(f.field(*f.t.worktime, r, "time4"), "");
  // Out again without an open shift does nothing.
  EXPECT_EQ(c.clock("W000001", Action::clock_out, "2024.03.05 19:00:00"), Outcome::nothing_open);
  EXPECT_EQ(f.field(*f.t.worktime, r, "time2"), "2024.03.05 18:30:15");
  // A new shift after a closed one.
  EXPECT_EQ(c.clock("W000001", Action::clock_in, "2024.03.06 09:00:00"), Outcome::clocked_in);
  EXPECT_EQ(f.rows(*f.t.worktime), 2);
  EXPECT_NE(c.latest_record("W000001"), r);
}

TEST_F(AttendClock, RefusedClockOutsLeaveTheShiftOpen) {
  struct Case {
    const char* in;
    const char* out;
    Outcome outcome;
  };
  const Case cases[] = {
      {"2024.03.05 09:00:00", "2024.03.05 08:59:59", Outcome::stamp_later},
      {"2024.03.01 00:00:00", "2024.03.05 04:00:00", Outcome::too_long},
  };
  for (const Case& k : cases) {
    // A folder for each case: a refused clock-out leaves its shift open, and that row would be the
    // member's latest record in the next case.
    attend_test::Folder g;
    ASSERT_TRUE(g.ok);
    Clock c(*g.t.worker, *g.t.worktime);
    // Without an end stamp the helper leaves the shift open, which is the state the clock-out
    // needs.
    const uint32_t r = g.shift("W000001", k.in);
    EXPECT_EQ(c.clock("W000001", Action::clock_out, k.out), k.outcome) << k.out;
    EXPECT_EQ(g.field(*g.t.worktime, r, "time2"), "") << k.out;
    EXPECT_EQ(g.field(*g.t.worktime, r, "time3"), "") << k.out;
    // The open shift still keeps the member from clocking in.
    EXPECT_EQ(c.clock("W000001", Action::clock_in, k.out), Outcome::already_open);
  }
}

TEST_F(AttendClock, OnlyTheLatestRecordOfTheMemberCounts) {
  // An older open record of this member and an open one of another member.
  f.shift("W000001", "2024.03.01 09:00:00");
  f.shift("W000001", "2024.03.02 09:00:00", "2024.03.02 10:00:00", "01:00:00");
  f.shift("W000002", "2024.03.03 09:00:00");
  Clock c = clock();
  // The record of 03.01 is still open, but the later one of 03.02 is closed and decides the
  // answer.
  EXPECT_EQ(c.clock("W000001", Action::clock_out, "2024.03.03 12:00:00"), Outcome::nothing_open);
  EXPECT_EQ(c.clock("W000001", Action::clock_in, "2024.03.03 12:00:00"), Outcome::clocked_in);
  // W000001 has just been given a newer row, yet W000002 still closes its own: 09:00:00 to
  // 17:00:00 is 08:00:00.
  EXPECT_EQ(c.clock("W000002", Action::clock_out, "2024.03.03 17:00:00"), Outcome::clocked_out);
  EXPECT_EQ(f.field(*f.t.worktime, c.latest_record("W000002"), "time3"), "08:00:00");
}

TEST_F(AttendClock, SearchPrefersTheStaffNumberInKeyOrder) {
  f.member("W000003", "A9", QStringLiteral("박12"));
  f.member("W000002", "3120", QStringLiteral("이둘"));
  f.member("W000001", "77", QStringLiteral("김12"));
  f.member("W000004", "12", QStringLiteral("최넷"));
  f.t.worker->first();
  Clock c = clock();
  struct Case {
    QString text;
    bool found;
    const char* code1;
  };
  // The cases run in order on one cursor, because a failed search must leave the member found
  // before it. For "12", W000001 comes first in code1 order and has it in the name, but a match in
  // code2 goes before any name; of the two code2 matches, "3120" of W000002 comes before "12" of
  // W000004.
  const Case cases[] = {
      {"12", true, "W000002"},                     // code2 "3120" before "12" in code1 order
      {QStringLiteral("박"), true, "W000003"},      // by name
      {QStringLiteral(" 이둘 "), true, "W000002"},  // trimmed
      {"a9", false, "W000002"},                    // exact case: stays on the one before
      {"", false, "W000002"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.find_member(k.text), k.found) << k.text.toStdString();
    EXPECT_EQ(velmo::attend::current_code1(*f.t.worker), k.code1) << k.text.toStdString();
  }
}

TEST_F(AttendClock, EmptyStaffTableFindsNobody) {
  Clock c = clock();
  EXPECT_FALSE(c.find_member("12"));
  // With no current row in the staff table there is nobody to clock, and no shift row may appear.
  EXPECT_EQ(c.clock_current(Action::clock_in, "2024.03.05 09:00:00"), Outcome::no_member);
  EXPECT_EQ(f.rows(*f.t.worktime), 0);
}

}  // namespace
