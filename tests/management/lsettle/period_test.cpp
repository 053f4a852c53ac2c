// The period a from-date gives for each period kind, and the step buttons.
#include <gtest/gtest.h>

#include "common/dates.h"
#include "management/lsettle/period.h"
#include "management/lsettle/settle_form.h"

using namespace velmo::settle;

namespace {

// Checks how a from-date becomes a period, first through compute_period alone, then through
// SettleForm and its step buttons. Two case tables hold dates as year.month.day text; d turns the
// inputs into QDate, and results are turned back into text, so a failed case shows readable dates.
// Stepping depends on what the form already holds, so the period kind and the picked date go in
// before the first step. The last test keeps one form through several steps.
QDate d(const char* text) { return velmo::date_from_text(QString::fromLatin1(text)); }

struct PeriodCase {
  const char* what;
  PeriodKind kind;
  const char* from;
  const char* want_from;
  const char* want_to;
};

// Both ends belong to the period, so a daily one has equal ends. A week runs Sunday to Saturday
// and may cross a year: Wednesday 2025.01.01 gives 2024.12.29 to 2025.01.04.
const PeriodCase kPeriods[] = {
    {"a day is itself", PeriodKind::daily, "2024.03.13", "2024.03.13", "2024.03.13"},
    {"Wednesday: Sunday before to Saturday after", PeriodKind::weekly, "2024.03.13", "2024.03.10", "2024.03.16"},
    {"Sunday starts its own week", PeriodKind::weekly, "2024.03.10", "2024.03.10", "2024.03.16"},
    {"Saturday ends its week", PeriodKind::weekly, "2024.03.16", "2024.03.10", "2024.03.16"},
    {"a week across the new year", PeriodKind::weekly, "2025.01.01", "2024.12.29", "2025.01.04"},
    {"February of a leap year", PeriodKind::monthly, "2024.02.10", "2024.02.01", "2024.02.29"},
    {"February of a common year", PeriodKind::monthly, "2023.02.28", "2023.02.01", "2023.02.28"},
    {"2000 is a leap year", PeriodKind::monthly, "2000.02.01", "2000.02.01", "2000.02.29"},
    {"2100 is not", PeriodKind::monthly, "2100.02.15", "2100.02.01", "2100.02.28"},
    {"a 30-day month", PeriodKind::monthly, "2024.04.30", "2024.04.01", "2024.04.30"},
    {"December", PeriodKind::monthly, "2024.12.31", "2024.12.01", "2024.12.31"},
    {"a year", PeriodKind::yearly, "2024.02.29", "2024.01.01", "2024.12.31"},
};

TEST(lsettle_period, FromDateToPeriod) {
  for (const PeriodCase& c : kPeriods) {
    const DateRange r = compute_period(c.kind, d(c.from));
    EXPECT_EQ(velmo::date_text(r.from), c.want_from) << c.what;
    EXPECT_EQ(velmo::date_text(r.to), c.want_to) << c.what;
  }
}

struct StepCase {
  const char* what;
  PeriodKind kind;
  const char* picked;  // from-date picked in the box before the step
  int direction;
  const char* want_from;
  const char* want_to;
};

// A step moves from the period that holds the picked date, not from the date itself. Wednesday
// 2024.03.13 lies in the week from 2024.03.10, so one week back starts on 2024.03.03. Likewise
// 2024.01.31 leads to the whole of February, 02.01 to 02.29.
const StepCase kSteps[] = {
    {"previous day into a leap day", PeriodKind::daily, "2024.03.01", -1, "2024.02.29", "2024.02.29"},
    {"next day across the year", PeriodKind::daily, "2024.12.31", 1, "2025.01.01", "2025.01.01"},
    {"next week", PeriodKind::weekly, "2024.03.10", 1, "2024.03.17", "2024.03.23"},
    {"previous week from a picked Wednesday", PeriodKind::weekly, "2024.03.13", -1, "2024.03.03", "2024.03.09"},
    {"leap February, next month", PeriodKind::monthly, "2024.02.01", 1, "2024.03.01", "2024.03.31"},
    {"January, previous month is December before", PeriodKind::monthly, "2024.01.01", -1, "2023.12.01", "2023.12.31"},
    {"December, next month is January after", PeriodKind::monthly, "2024.12.01", 1, "2025.01.01", "2025.01.31"},
    {"a picked 31 January, next month", PeriodKind::monthly, "2024.01.31", 1, "2024.02.01", "2024.02.29"},
    {"a picked 31 March, previous month", PeriodKind::monthly, "2023.03.31", -1, "2023.02.01", "2023.02.28"},
    {"previous year from 1 January 2024", PeriodKind::yearly, "2024.01.01", -1, "2023.01.01", "2023.12.31"},
    {"next year from a picked leap day", PeriodKind::yearly, "2024.02.29", 1, "2025.01.01", "2025.12.31"},
};

// The step buttons as the screen runs them: the period kind chosen, a date
// picked in the from-date box, then one step.
TEST(lsettle_period, StepButtons) {
  for (const StepCase& c : kSteps) {
    // The today given here, 2024.06.15, lies outside every wanted period, so a result taken from
    // today instead of the picked date would fail.
    SettleForm form([] { return d("2024.06.15"); });
    form.choose_period_kind(c.kind);
    form.pick_from(d(c.picked));
    form.step(c.direction);
    EXPECT_EQ(velmo::date_text(form.from()), c.want_from) << c.what;
    EXPECT_EQ(velmo::date_text(form.to()), c.want_to) << c.what;
  }
}

TEST(lsettle_period, StepsFollowOneAnother) {
  SettleForm form([] { return d("2024.01.15"); });
  form.choose_period_kind(PeriodKind::monthly);
  for (const char* want : {"2024.02.29", "2024.03.31", "2024.04.30"}) {
    form.step(1);
    EXPECT_EQ(velmo::date_text(form.to()), want);
  }
  // From April, four steps back pass March, February and January and end in December 2023; the
  // to-date must return to 31 after February's 29.
  for (int i = 0; i < 4; ++i) form.step(-1);
  EXPECT_EQ(velmo::date_text(form.from()), "2023.12.01");
  EXPECT_EQ(velmo::date_text(form.to()), "2023.12.31");
}

}  // namespace
