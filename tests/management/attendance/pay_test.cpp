// Pay runs, their deletion and new staff members over real staff tables;
// also the day memos.
#include <gtest/gtest.h>

#include <QDir>

#include "common/numbers.h"
#include "management/attendance/day_memo.h"
#include "management/attendance/clock.h"
#include "management/attendance/pay.h"
#include "staff_fixture.h"

using velmo::attend::Pay;
using velmo::attend::WorkTotal;
using velmo::attend::pay_for;

namespace {

// Totals are carried column by column. For 08:30:40 and 07:45:30 the seconds make 70, leaving 10
// and carrying 1; the minutes make 76, leaving 16 and carrying 1; the hours make 16, giving
// 0016:16:10. An empty list shows the starting value.
TEST(AttendWorkTotal, CarriesSecondsAndMinutes) {
  struct Case {
    std::vector<const char*> shifts;
    const char* total;
  };
  const Case cases[] = {
      {{"08:30:40", "07:45:30"}, "0016:16:10"},
      {{"01:00:30", "01:00:30"}, "0002:01:00"},
      {{"00:59:59", "00:00:01"}, "0001:00:00"},
      {{"99:59:59", "99:59:59"}, "0199:59:58"},
      {{}, "0000:00:00"},
  };
  for (const Case& c : cases) {
    // A new total for each case, because add() keeps summing into the same object.
    WorkTotal t;
    for (const char* s : c.shifts) t.add(s);
    EXPECT_EQ(t.text().toStdString(), c.total);
  }
}

// Money is seconds times the hourly rate divided by 3,600, rounded to a whole number. 5400 seconds
// at 3 give 4.5 and must become 5, where rounding halves to even would give 4; 1799 seconds at 1
// stay just below one half and give 0.
TEST(AttendPayFor, RoundsHalvesAwayFromZero) {
  struct Case {
    long long seconds, rate, money;
  };
  const Case cases[] = {
      {16 * 3600 + 16 * 60 + 10, 9000, 146425},
      {7 * 3600 + 20 * 60, 8350, 61233},  // 61,233.33
      {1800, 1, 1},                       // 0.5 -> 1
      {1799, 1, 0},
      {5400, 3, 5},                       // 4.5 -> 5
      {0, 9000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pay_for(c.seconds, c.rate), c.money) << c.seconds << "*" << c.rate;
}

class AttendPay : public ::testing::Test {
 protected:
  attend_test::Folder f;
  void SetUp() override { ASSERT_TRUE(f.ok); }
  // Works on the fixture's cursors: dopay() is given no member and pays the current one of
  // f.t.worker, and delete_pay() removes the current record of f.t.preport. The path is the folder
  // in which the deletion log is kept.
  Pay pay() { return Pay(*f.t.worker, *f.t.worktime, *f.t.preport, f.tmp.path()); }
  std::string pr(uint32_t r, const char* field) { return f.field(*f.t.preport, r, field); }
  // Reads through a cursor of its own, so the current record of f.t.preport stays where the test
  // put it.
  double pr_number(uint32_t r, const char* field) {
    xbase::Cursor c(f.t.preport->table_ptr());
    c.go(r);
    return c.number(field);
  }
};

TEST_F(AttendPay, PaysClosedShiftsUpToTheDate) {
  f.member("W000001", "1", QStringLiteral("김하나"), 9000);
  const uint32_t a = f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 17:30:40", "08:30:40");
  const uint32_t b = f.shift("W000001", "2024.03.05 09:00:00", "2024.03.05 16:45:30", "07:45:30");
  const uint32_t later = f.shift("W000001", "2024.03.07 09:00:00", "2024.03.07 10:00:00", "01:00:00");
  const uint32_t open = f.shift("W000001", "2024.03.08 09:00:00");
  Pay p = pay();
  // The first date limits which shifts are paid, the second is the pay date written to the record
  // and to the shifts.
  const uint32_t r = p.dopay("2024.03.06", "2024.03.10");
  ASSERT_NE(r, 0u);
  ASSERT_TRUE(p.last_status().ok());
  EXPECT_EQ(pr(r, "code1"), "W000001");
  EXPECT_EQ(pr(r, "time1"), "2024.03.04 09:00:00");
  // The end of the last shift that was paid, not of the later one left out by the until date.
  EXPECT_EQ(pr(r, "time2"), "2024.03.05 16:45:30");
  EXPECT_EQ(pr(r, "time3"), "0016:16:10");
  EXPECT_EQ(pr(r, "time4"), "2024.03.10");
  EXPECT_EQ(pr_number(r, "payrate"), 9000);
  EXPECT_EQ(pr_number(r, "money"), 146425);
  EXPECT_EQ(f.field(*f.t.worktime, a, "time4"), "2024.03.10");
  EXPECT_EQ(f.field(*f.t.worktime, b, "time4"), "2024.03.10");
  // After the until date, although the pay date is later: unpaid.
  EXPECT_EQ(f.field(*f.t.worktime, later, "time4"), "");
  EXPECT_EQ(f.field(*f.t.worktime, open, "time4"), "");
  // A second run up to the same date finds nothing unpaid before it.
  EXPECT_EQ(p.dopay("2024.03.06", "2024.03.11"), 0u);
  EXPECT_EQ(f.rows(*f.t.preport), 1);
}

TEST_F(AttendPay, OpenShiftsArePassedOver) {
  f.member("W000001", "1", QStringLiteral("김하나"), 8350);
  f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 16:20:00", "07:20:00");
  const uint32_t open = f.shift("W000001", "2024.03.05 09:00:00");
  Pay p = pay();
  // The open shift begins on the until date itself and is therefore within reach; it is left out
  // because it has no end, and it stays unpaid so that a run after its clock-out can pay it.
  const uint32_t r = p.dopay("2024.03.05", "2024.03.05");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(pr(r, "time3"), "0007:20:00");
  EXPECT_EQ(pr_number(r, "money"), 61233);
  EXPECT_EQ(f.field(*f.t.worktime, open, "time4"), "");
}

TEST_F(AttendPay, OnlyAnOpenShiftGivesAnEmptyPayRecord) {
  f.member("W000001", "1", QStringLiteral("김하나"), 9000);
  f.shift("W000001", "2024.03.05 09:00:00");
  Pay p = pay();
  // A record is written because an unpaid shift begins by the until date, even though no closed
  // one is found. Its start is taken from the open shift, and its end stays blank with a total and
  // a sum of zero.
  const uint32_t r = p.dopay("2024.03.05", "2024.03.06");
  ASSERT_NE(r, 0u);
  EXPECT_EQ(pr(r, "time1"), "2024.03.05 09:00:00");
  EXPECT_EQ(pr(r, "time2"), "");
  EXPECT_EQ(pr(r, "time3"), "0000:00:00");
  EXPECT_EQ(pr_number(r, "money"), 0);
}

TEST_F(AttendPay, NothingToPayWritesNothing) {
  f.member("W000001", "1", QStringLiteral("김하나"), 9000);
  Pay p = pay();
  EXPECT_EQ(p.dopay("2024.03.05", "2024.03.05"), 0u);  // no shifts
  f.shift("W000001", "2024.03.06 09:00:00", "2024.03.06 10:00:00", "01:00:00");
  // An unpaid shift early enough for the run but under another code1; it must not be taken for the
  // current member's.
  f.shift("W000002", "2024.03.01 09:00:00", "2024.03.01 10:00:00", "01:00:00");  // another member's
  EXPECT_EQ(p.dopay("2024.03.05", "2024.03.05"), 0u);  // first unpaid after U
  EXPECT_EQ(f.rows(*f.t.preport), 0);
}

TEST_F(AttendPay, ATotalPastTheFieldsLeavesShiftsForLater) {
  f.member("W000001", "1", QStringLiteral("김하나"), 10000);
  // 101 shifts of 99:00:00 are 9999 hours; the 102nd would not fit.
  std::vector<uint32_t> shifts;
  // The total is summed from the stored time3, not worked out from the stamps, which here span 23
  // hours while the text says 99:00:00. Starting the shifts five days apart keeps them in date
  // order, and the last one still falls well before the until date.
  for (int i = 0; i < 102; ++i) {
    const QString day = QDate(2020, 1, 1).addDays(i * 5).toString("yyyy.MM.dd");
    shifts.push_back(f.shift("W000001", (day + " 00:00:00").toStdString(), (day + " 23:00:00").toStdString(),
                             "99:00:00"));
  }
  Pay p = pay();
  const uint32_t r = p.dopay("2030.01.01", "2030.01.02");
  ASSERT_NE(r, 0u);
  // Money is capped by its field first: 99,999,999 / 10,000 is 9999.99 hours.
  EXPECT_EQ(pr(r, "time3"), "9999:00:00");
  // 9,999 hours at 10,000 are 99,990,000. With the 102nd shift it would be 10,098 hours and
  // 100,980,000, beyond both fields.
  EXPECT_EQ(pr_number(r, "money"), 99990000);
  EXPECT_EQ(f.field(*f.t.worktime, shifts[100], "time4"), "2030.01.02");
  // The shift that did not fit keeps its blank pay date, so a later run can still pay it.
  EXPECT_EQ(f.field(*f.t.worktime, shifts[101], "time4"), "");
  EXPECT_EQ(pr(r, "time2"), f.field(*f.t.worktime, shifts[100], "time2"));
}

TEST_F(AttendPay, PayAllKeepsTheCurrentMember) {
  // Added before W000001, so the order of the rows differs from the code1 order expected further
  // down.
  f.member("W000002", "2", QStringLiteral("이둘"), 10000);
  f.member("W000001", "1", QStringLiteral("김하나"), 9000);
  const uint32_t third = f.member("W000003", "3", QStringLiteral("박셋"), 9000);
  f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 10:00:00", "01:00:00");
  f.shift("W000002", "2024.03.04 09:00:00", "2024.03.04 11:00:00", "02:00:00");
  // The current member has no shifts: the run must count the two others and still return here.
  f.t.worker->go(third);
  Pay p = pay();
  EXPECT_EQ(p.pay_all("2024.03.04", "2024.03.05"), 2);
  EXPECT_EQ(f.t.worker->recno(), third);
  // Written in code1 order.
  xbase::Cursor c(f.t.preport->table_ptr());
  c.first();
  EXPECT_EQ(std::string(c.text("code1")), "W000001");
  EXPECT_EQ(c.number("money"), 9000);
  c.next();
  EXPECT_EQ(std::string(c.text("code1")), "W000002");
  EXPECT_EQ(c.number("money"), 20000);
}

TEST_F(AttendPay, DeleteMakesThatPayDatesShiftsUnpaid) {
  f.member("W000001", "1", QStringLiteral("김하나"), 9000);
  const uint32_t old = f.shift("W000001", "2024.02.01 09:00:00", "2024.02.01 10:00:00", "01:00:00");
  Pay p = pay();
  // Pays the February shift in a run of its own, whose record and mark have to survive the
  // deletion below.
  ASSERT_NE(p.dopay("2024.02.28", "2024.02.28"), 0u);
  const uint32_t a = f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 10:00:00", "01:00:00");
  const uint32_t b = f.shift("W000001", "2024.03.05 09:00:00", "2024.03.05 10:30:00", "01:30:00");
  const uint32_t r = p.dopay("2024.03.31", "2024.03.31");
  ASSERT_NE(r, 0u);
  // delete_pay() takes no record number and acts on the current pay record, so the cursor must be
  // placed first.
  ASSERT_TRUE(f.t.preport->go(r).ok());
  ASSERT_TRUE(p.delete_pay("desk1", "2024.04.01 10:00:00")) << p.last_status().message();
  EXPECT_EQ(f.field(*f.t.worktime, a, "time4"), "");
  EXPECT_EQ(f.field(*f.t.worktime, b, "time4"), "");
  EXPECT_EQ(f.field(*f.t.worktime, old, "time4"), "2024.02.28");  // another pay date
  EXPECT_EQ(f.rows(*f.t.preport), 1);

  // The deletion log's line, and the next one numbered after it.
  auto log = velmo::attend::delete_log(f.tmp.path());
  // The log must have opened before value() is used. The reference l points into this result,
  // which therefore has to stay in scope until the last check.
  ASSERT_TRUE(log.ok());
  xbase::Cursor& l = log.value();
  l.first();
  // The number is stored as text, right-aligned in seven characters, so that 10 sorts after 9.
  EXPECT_EQ(std::string(l.text("no")), "      1");
  EXPECT_EQ(std::string(velmo::rtrim(l.text("time"))), "2024.04.01 10:00:00");
  // The member's code1 followed directly by the pay date.
  EXPECT_EQ(std::string(velmo::rtrim(l.text("docno"))), "W0000012024.03.31");
  EXPECT_EQ(velmo::cp949::decode(velmo::rtrim(l.text("part"))), QStringLiteral("급여"));
  EXPECT_EQ(std::string(velmo::rtrim(l.text("wkname"))), "desk1");
  EXPECT_EQ(std::string(velmo::rtrim(l.text("menu"))), "0002:30:00");
  EXPECT_EQ(l.number("quantity"), 9000);
  // Two and a half hours, 01:00:00 and 01:30:00 together, at 9,000 make 22,500.
  EXPECT_EQ(l.number("price"), 22500);

  // Paid again, then deleted again: the log counts on.
  const uint32_t again = p.dopay("2024.03.31", "2024.03.31");
  // The shifts could be paid a second time because the deletion had blanked their time4.
  ASSERT_NE(again, 0u);
  EXPECT_EQ(f.field(*f.t.worktime, a, "time4"), "2024.03.31");
  f.t.preport->go(again);
  ASSERT_TRUE(p.delete_pay("desk1", "2024.04.01 11:00:00"));
  // The cursor was opened before this deletion and still has to reach the line that it added.
  l.last();
  EXPECT_EQ(std::string(l.text("no")), "      2");
}

// Two runs on one pay date: deleting either record unpays exactly the shifts
// that record paid; the other record and its shifts stay, so a new run pays
// only the hours of the deleted one.
TEST_F(AttendPay, DeleteUnpaysOnlyThatRunOfTheSamePayDate) {
  // The same two runs are built twice; pass 0 deletes the first pay record and pass 1 the second.
  for (int deleted = 0; deleted < 2; ++deleted) {
    SCOPED_TRACE(deleted);
    attend_test::Folder g;
    ASSERT_TRUE(g.ok);
    g.member("W000001", "1", QStringLiteral("김하나"), 9000);
    Pay p(*g.t.worker, *g.t.worktime, *g.t.preport, g.tmp.path());
    const uint32_t a = g.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 10:00:00", "01:00:00");
    const uint32_t b = g.shift("W000001", "2024.03.05 09:00:00", "2024.03.05 10:30:00", "01:30:00");
    // The until date is 03.04, so this run takes a and leaves b for the second one, although both
    // runs share the pay date 03.31.
    const uint32_t first = p.dopay("2024.03.04", "2024.03.31");
    const uint32_t c = g.shift("W000001", "2024.03.06 09:00:00", "2024.03.06 11:00:00", "02:00:00");
    const uint32_t second = p.dopay("2024.03.31", "2024.03.31");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // The shifts paid by each run. The pay date alone cannot tell them apart, so the marks are
    // checked shift by shift.
    const std::vector<uint32_t> paid_by[2] = {{a}, {b, c}};
    ASSERT_TRUE(g.t.preport->go(deleted ? second : first).ok());
    ASSERT_TRUE(p.delete_pay("desk1", "2024.04.01 10:00:00")) << p.last_status().message();
    for (int run = 0; run < 2; ++run)
      for (uint32_t s : paid_by[run])
        EXPECT_EQ(g.field(*g.t.worktime, s, "time4"), run == deleted ? "" : "2024.03.31") << s;
    EXPECT_EQ(g.rows(*g.t.preport), 1);
    // Paid again: only the deleted run's hours.
    const uint32_t again = p.dopay("2024.03.31", "2024.03.31");
    ASSERT_NE(again, 0u);
    // Without the second run b and c are unpaid again, 01:30:00 + 02:00:00; without the first it
    // is a alone, 01:00:00.
    EXPECT_EQ(g.field(*g.t.preport, again, "time3"), deleted ? "0003:30:00" : "0001:00:00");
  }
}

TEST_F(AttendPay, DeleteWithoutACurrentRecordDoesNothing) {
  Pay p = pay();
  // The table is empty, so even first() leaves no current record to delete.
  f.t.preport->first();
  EXPECT_FALSE(p.delete_pay("desk1", "2024.04.01 10:00:00"));
  // The log file must not be created by a deletion that did not take place.
  EXPECT_FALSE(QFile::exists(f.tmp.path() + "/workdata/delete.dbf"));
}

TEST_F(AttendPay, AddMemberOnlyWhenTheLastHasAName) {
  Pay p = pay();
  EXPECT_TRUE(p.add_member()) << p.last_status().message();
  EXPECT_EQ(velmo::attend::current_code1(*f.t.worker), "W000001");
  EXPECT_FALSE(p.add_member());  // name still blank
  EXPECT_EQ(f.rows(*f.t.worker), 1);
  // Filling in the name lifts the block on adding another member.
  f.t.worker->set_text("name", velmo::cp949::to_std(QStringLiteral("김하나")));
  // Twelve rows in the file: the new one is the twelfth.
  for (int i = 2; i <= 11; ++i) f.member(QString("W%1").arg(i, 6, 10, QChar('0')).toStdString(), "", "x");
  // One member plus the ten from the loop make eleven rows, and the new code is the next number
  // padded to six digits. The last of them has the name "x", without which the call would be
  // refused.
  EXPECT_TRUE(p.add_member());
  EXPECT_EQ(velmo::attend::current_code1(*f.t.worker), "W000012");
}

TEST_F(AttendPay, DayMemoIsKeptPerDate) {
  velmo::attend::DayMemo m(*f.t.daymemo);
  EXPECT_EQ(m.read("2024.03.05"), QString());
  // Writing an empty memo for a date without one succeeds but creates no row.
  EXPECT_TRUE(m.write("2024.03.05", ""));
  EXPECT_EQ(f.rows(*f.t.daymemo), 0);  // nothing to keep
  EXPECT_TRUE(m.write("2024.03.05", QStringLiteral("김하나 조퇴\n이둘 대타")));
  EXPECT_TRUE(m.write("2024.03.06", QStringLiteral("휴무")));
  // A second memo for the same date replaces the text in the existing row, so two dates give two
  // rows after three writes.
  EXPECT_TRUE(m.write("2024.03.05", QStringLiteral("김하나 조퇴")));
  EXPECT_EQ(f.rows(*f.t.daymemo), 2);
  EXPECT_EQ(m.read("2024.03.05"), QStringLiteral("김하나 조퇴"));
  EXPECT_EQ(m.read("2024.03.06"), QStringLiteral("휴무"));
}

}  // namespace
