// Date texts, weekday numbers and month arithmetic.
#include <gtest/gtest.h>

#include "print_qt.h"

#include "common/dates.h"

namespace {

using velmo::date_from_text;
using velmo::date_text;

// The widths are fixed: 4+1+2+1+2 characters for a date, and a blank and eight more for the time.
// An invalid value gives blanks of the same width, so a text has its full length either way.
TEST(common_Dates, TextsAreTenAndNineteenCharacters) {
  EXPECT_EQ(date_text(QDate(2024, 2, 29)), QStringLiteral("2024.02.29"));
  // The year is filled up to four digits. Without the zero the text would be nine characters long
  // and would sort after the year 2024.
  EXPECT_EQ(date_text(QDate(987, 1, 5)), QStringLiteral("0987.01.05"));
  EXPECT_EQ(date_text(QDate()), QString(10, u' '));
  EXPECT_EQ(velmo::datetime_text(QDateTime(QDate(2024, 6, 2), QTime(7, 5, 9))), QStringLiteral("2024.06.02 07:05:09"));
  EXPECT_EQ(velmo::datetime_text(QDateTime(QDate(2024, 6, 2), QTime(23, 59, 59))),
            QStringLiteral("2024.06.02 23:59:59"));
  EXPECT_EQ(velmo::datetime_text(QDateTime()), QString(19, u' '));
  // These two read the clock, so only their length can be checked.
  EXPECT_EQ(velmo::today_text().size(), 10);
  EXPECT_EQ(velmo::now_text().size(), 19);
}

TEST(common_Dates, ReadingRefusesWhatIsNotADate) {
  EXPECT_EQ(date_from_text(QStringLiteral("2024.02.29")), QDate(2024, 2, 29));
  // Blanks around the date are ignored, but the ten characters inside must match the form exactly,
  // as the refusals below show.
  EXPECT_EQ(date_from_text(QStringLiteral(" 2024.02.29 ")), QDate(2024, 2, 29));
  EXPECT_FALSE(date_from_text(QStringLiteral("2023.02.29")).isValid());  // not a leap year
  EXPECT_FALSE(date_from_text(QStringLiteral("2024-02-29")).isValid());
  // A month of one digit is refused even though its meaning is clear, so a text that can be read
  // is also one that sorts properly.
  EXPECT_FALSE(date_from_text(QStringLiteral("2024.2.29")).isValid());
  // An empty input mask, with only its points filled in, counts as no date.
  EXPECT_FALSE(date_from_text(QStringLiteral("    .  .  ")).isValid());
  EXPECT_FALSE(date_from_text(QStringLiteral("20a4.02.29")).isValid());
  EXPECT_EQ(velmo::datetime_from_text(QStringLiteral("2024.06.02 07:05:09")),
            QDateTime(QDate(2024, 6, 2), QTime(7, 5, 9)));
  // Hour 24 is refused and not carried into the next day. A date without a time, on the next line,
  // isn't completed with midnight either.
  EXPECT_FALSE(velmo::datetime_from_text(QStringLiteral("2024.06.02 24:00:00")).isValid());
  EXPECT_FALSE(velmo::datetime_from_text(QStringLiteral("2024.06.02")).isValid());
}

// Texts can be compared in place of dates because the largest unit comes first and each part has a
// fixed width. Without the zeros "2024.9.30" would sort after "2024.10.01", since "9" is greater
// than "1".
TEST(common_Dates, TextOrderIsTimeOrder) {
  EXPECT_LT(date_text(QDate(2023, 12, 31)), date_text(QDate(2024, 1, 1)));
  EXPECT_LT(date_text(QDate(2024, 9, 30)), date_text(QDate(2024, 10, 1)));
}

// Sunday is 1 and Saturday 7, unlike QDate::dayOfWeek(), where Monday is 1 and Sunday 7. An
// invalid date gives 0, which is outside the range of real weekdays.
TEST(common_Dates, WeekdayNumbersStartOnSunday) {
  EXPECT_EQ(velmo::weekday_number(QDate(2024, 6, 2)), 1);  // Sunday
  EXPECT_EQ(velmo::weekday_number(QDate(2024, 6, 3)), 2);  // Monday
  EXPECT_EQ(velmo::weekday_number(QDate(2024, 6, 8)), 7);  // Saturday
  EXPECT_EQ(velmo::weekday_number(QDate(2000, 1, 1)), 7);  // Saturday
  EXPECT_EQ(velmo::weekday_number(QDate()), 0);
}

// A days value of 0 stands for a month outside 1 to 12.
struct MonthCase {
  int year, month, days;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as the struct. Without it a failing case would be listed as raw bytes.
void PrintTo(const MonthCase& c, std::ostream* os) { *os << c.year << "." << c.month; }

class common_DaysInMonth : public ::testing::TestWithParam<MonthCase> {};

TEST_P(common_DaysInMonth, KnowsLeapYears) {
  const MonthCase& c = GetParam();
  EXPECT_EQ(velmo::days_in_month(c.year, c.month), c.days) << c.year << "." << c.month;
}

// 1900 and 2100 can be divided by 100 but not by 400 and so have 28 days in February, while 2000
// has 29. Months 13 and 0 give 0 and don't run over into a neighbouring year.
INSTANTIATE_TEST_SUITE_P(Cases, common_DaysInMonth,
                         ::testing::Values(MonthCase{2024, 2, 29}, MonthCase{2023, 2, 28}, MonthCase{1900, 2, 28},
                                           MonthCase{2000, 2, 29}, MonthCase{2100, 2, 28}, MonthCase{2023, 4, 30},
                                           MonthCase{2023, 12, 31}, MonthCase{2023, 1, 31}, MonthCase{2023, 13, 0},
                                           MonthCase{2023, 0, 0}));

struct AddCase {
  QDate from;
  int months;
  QDate to;
};

void PrintTo(const AddCase& c, std::ostream* os) {
  *os << c.from.toString(Qt::ISODate).toStdString() << " + " << c.months;
}

class common_AddMonths : public ::testing::TestWithParam<AddCase> {};

TEST_P(common_AddMonths, KeepsTheDayOrTakesTheLastOfTheMonth) {
  const AddCase& c = GetParam();
  EXPECT_EQ(velmo::add_months(c.from, c.months), c.to) << c.from.toString().toStdString() << " + " << c.months;
}

// A day that the target month lacks becomes its last day: January 31 plus 1 is February 29 in 2024
// and February 28 in 2023. Negative counts cross years: 13 months back from January 2024 is twelve
// to January 2023 and one more to December 2022. Adding 0 leaves the 31st alone.
INSTANTIATE_TEST_SUITE_P(Cases, common_AddMonths,
                         ::testing::Values(AddCase{QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
                                           AddCase{QDate(2023, 1, 31), 1, QDate(2023, 2, 28)},
                                           AddCase{QDate(2024, 3, 31), -1, QDate(2024, 2, 29)},
                                           AddCase{QDate(2024, 12, 15), 1, QDate(2025, 1, 15)},
                                           AddCase{QDate(2024, 1, 15), -1, QDate(2023, 12, 15)},
                                           AddCase{QDate(2024, 1, 15), -13, QDate(2022, 12, 15)},
                                           AddCase{QDate(2024, 2, 29), 12, QDate(2025, 2, 28)},
                                           AddCase{QDate(2024, 5, 31), 0, QDate(2024, 5, 31)}));

TEST(common_Dates, MonthBounds) {
  EXPECT_EQ(velmo::first_of_month(QDate(2024, 2, 17)), QDate(2024, 2, 1));
  // February is the telling month here, since its last day depends on the year: 29 in 2024 and 28
  // in 2023.
  EXPECT_EQ(velmo::last_of_month(QDate(2024, 2, 17)), QDate(2024, 2, 29));
  EXPECT_EQ(velmo::last_of_month(QDate(2023, 2, 1)), QDate(2023, 2, 28));
}

}  // namespace
