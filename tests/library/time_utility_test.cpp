/*
 * Pins the calendar type and the time helpers to fixed dates, so results do not depend on when or
 * where the tests run. The fixture installs a clock and a zone offset through static setters;
 * tests that need another moment call SetLocalNow again. Since those settings outlive the fixture
 * object, TearDown replaces both with empty functions. Many cases come in pairs, on either side of
 * a limit or a reset hour.
 */
#include "library/time_utility.h"

#include <gtest/gtest.h>

#include "engine/core/error.h"

namespace Velmora::Library {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// DateTime; failed checks then print a readable date.
void PrintTo(const DateTime& d, std::ostream* os) {
    *os << d.ToString();
}
}  // namespace Velmora::Library

namespace {

using Velmora::Library::DateTime;
using Velmora::Library::DayOfWeek;
using Velmora::Library::TimeSpan;
using Velmora::Library::TimeUtility;

// A fixed UTC clock and a zone nine hours east, so "local" differs from UTC.
class TimeUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLocalNow(DateTime(2026, 12, 21, 20, 0, 0));  // a Monday evening
        // The offset is in seconds, 32400, and ignores the date it is given, so no daylight saving
        // enters the results.
        TimeUtility::SetTimeZone([](DateTime) { return int64_t(9 * 3600); });
    }
    void TearDown() override {
        TimeUtility::SetClock({});
        TimeUtility::SetTimeZone({});
    }
    // Takes local time but feeds the clock UTC: 20:00 becomes 11:00. The nine hours must match the
    // zone offset set in SetUp.
    void SetLocalNow(DateTime local) {
        DateTime utc = local.AddHours(-9);
        TimeUtility::SetClock([utc] { return utc; });
    }
};

TEST_F(TimeUtilityTest, NowIsTheLocalWallClock) {
    EXPECT_EQ(TimeUtility::Now(), DateTime(2026, 12, 21, 20, 0, 0));
    EXPECT_EQ(TimeUtility::UtcNow(), DateTime(2026, 12, 21, 11, 0, 0));
    EXPECT_EQ(TimeUtility::Now().GetDayOfWeek(), DayOfWeek::Monday);
}

TEST_F(TimeUtilityTest, TimestampsCountLocalSecondsFrom1970) {
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime(1970, 1, 1)), 0);
    // Year 1 starts 719162 days before 1970, and 719162 * 86400 = 62135596800.
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime::MinValue()), -62135596800);
    // The zone is not subtracted: this is 20808 whole days plus 72000 seconds, which is 20:00 as
    // written.
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime(2026, 12, 21, 20, 0, 0)), 1797883200);
    // Truncation toward zero on both sides of 1970.
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime(1970, 1, 1, 0, 0, 0, 900)), 0);
    // Half a second before 1970 is -0.5 and gives 0; the next line is -1.5 and gives -1. Rounding
    // down would give -1 and -2.
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime(1969, 12, 31, 23, 59, 59, 500)), 0);
    EXPECT_EQ(TimeUtility::GetUnixTimestamp(DateTime(1969, 12, 31, 23, 59, 58, 500)), -1);

    // The outer values are the first second of year 1 and the last second of year 9999; one second
    // beyond either must throw, as checked below.
    for (int64_t n : {int64_t(-62135596800), int64_t(-1), int64_t(0), int64_t(1),
                      int64_t(951782400), int64_t(1797883200), int64_t(253402300799)})
        EXPECT_EQ(TimeUtility::GetUnixTimestamp(TimeUtility::GetTimeFromTimestamp(n)), n) << n;
    EXPECT_EQ(TimeUtility::GetTimeFromTimestamp(951782400), DateTime(2000, 2, 29));
    EXPECT_THROW(TimeUtility::GetTimeFromTimestamp(-62135596801), engine::Error);
    EXPECT_THROW(TimeUtility::GetTimeFromTimestamp(253402300800), engine::Error);
}

TEST_F(TimeUtilityTest, CalendarArithmetic) {
    // There is no 31 February, so the day is cut to the month's last: 29 in the leap year 2024, 28
    // in 2023.
    EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1), DateTime(2024, 2, 29));
    EXPECT_EQ(DateTime(2023, 3, 31).AddMonths(-1), DateTime(2023, 2, 28));
    EXPECT_EQ(DateTime(2026, 12, 31, 23).AddHours(1), DateTime(2027, 1, 1));
    EXPECT_EQ(DateTime(1, 1, 1).GetDayOfWeek(), DayOfWeek::Monday);
    // Unlike AddMonths, the constructor does not adjust a day that the month lacks; it throws.
    EXPECT_THROW(DateTime(2023, 2, 29), engine::Error);
    EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), engine::Error);
    EXPECT_EQ(DateTime(2026, 3, 15, 12, 5, 7).ToString(), "2026-03-15 12:05:07");
}

TEST_F(TimeUtilityTest, PushDaysFromMondayEvening) {
    // Day n is expected at 18:00 on 21 + n December, so 7 lands on the 28th, again a Monday.
    EXPECT_EQ(TimeUtility::CalculatePushDay(1), DateTime(2026, 12, 22, 18, 0, 0));
    EXPECT_EQ(TimeUtility::CalculatePushDay(2), DateTime(2026, 12, 23, 18, 0, 0));
    EXPECT_EQ(TimeUtility::CalculatePushDay(3), DateTime(2026, 12, 24, 18, 0, 0));
    EXPECT_EQ(TimeUtility::CalculatePushDay(7), DateTime(2026, 12, 28, 18, 0, 0));
    EXPECT_EQ(TimeUtility::CalculatePushDay(7).GetDayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(TimeUtility::CalculaterFirstPush(3), TimeUtility::CalculatePushDay(3));
    // From Monday 20:00 to Tuesday 18:00 is 22 hours, not a full day.
    EXPECT_EQ(TimeUtility::CalculatePushInterval(1).TotalHours(), 22.0);
}

TEST_F(TimeUtilityTest, PushResetTime) {
    SetLocalNow(DateTime(2026, 12, 31, 8, 59, 0));
    // Before 09:00 the answer is 09:00 today; from 09:00 sharp it is 08:00 tomorrow, here across
    // the year's end.
    EXPECT_EQ(TimeUtility::CalculatePushResetTime(), DateTime(2026, 12, 31, 9, 0, 0));
    SetLocalNow(DateTime(2026, 12, 31, 9, 0, 0));
    EXPECT_EQ(TimeUtility::CalculatePushResetTime(), DateTime(2027, 1, 1, 8, 0, 0));
}

TEST_F(TimeUtilityTest, LastHourAndWeeklyResets) {
    // At 03:00 today's 05:00 reset is still ahead, so yesterday's counts.
    EXPECT_EQ(TimeUtility::CalculateLastHourResetTime(DateTime(2026, 3, 15, 3, 0, 0), 5, 0),
              DateTime(2026, 3, 14, 5, 0, 0));
    // A reference exactly on the reset hour counts as having reached it.
    EXPECT_EQ(TimeUtility::CalculateLastHourResetTime(DateTime(2026, 3, 15, 5, 0, 0), 5, 0),
              DateTime(2026, 3, 15, 5, 0, 0));
    // 03:00 local with a +3 h shifted clock is 06:00 there: the reset at 05:00 (shifted) is
    // 02:00 local the same day.
    EXPECT_EQ(TimeUtility::CalculateLastHourResetTime(DateTime(2026, 3, 15, 3, 0, 0), 5, 3),
              DateTime(2026, 3, 15, 2, 0, 0));

    // 2026-03-15 is a Sunday. Monday 05:00 resets: the latest one is 2026-03-09.
    EXPECT_EQ(TimeUtility::CalculateLastWeeklyResetTime(DateTime(2026, 3, 15, 12, 0, 0), 1, 5, 0),
              DateTime(2026, 3, 9, 5, 0, 0));
    // On the reset day, after the hour: that day.
    EXPECT_EQ(TimeUtility::CalculateLastWeeklyResetTime(DateTime(2026, 3, 16, 6, 0, 0), 1, 5, 0),
              DateTime(2026, 3, 16, 5, 0, 0));
    // On the reset day, before the hour: a week earlier.
    EXPECT_EQ(TimeUtility::CalculateLastWeeklyResetTime(DateTime(2026, 3, 16, 4, 0, 0), 1, 5, 0),
              DateTime(2026, 3, 9, 5, 0, 0));
}

TEST_F(TimeUtilityTest, LastMonthDayReset) {
    const DateTime ref(2026, 3, 15, 12, 0, 0);
    // Negative days count from the month's end. −1 is 31 March, still ahead of the 15th, so it
    // goes back a month and is cut to 28 February.
    EXPECT_EQ(TimeUtility::CalculateLastMonthDayResetTime(ref, -1, 0), DateTime(2026, 2, 28));
    EXPECT_EQ(TimeUtility::CalculateLastMonthDayResetTime(ref, 1, 0), DateTime(2026, 3, 1));
    // −2 is 30 March, later than the reference: a month back, reduced to February's end.
    EXPECT_EQ(TimeUtility::CalculateLastMonthDayResetTime(ref, -2, 0), DateTime(2026, 2, 28));
    // March has 31 days, so −31 is the 1st, which has already passed.
    EXPECT_EQ(TimeUtility::CalculateLastMonthDayResetTime(ref, -31, 0), DateTime(2026, 3, 1));
    // Midnight of the 31st is an hour before this reference, so the month stays.
    EXPECT_EQ(TimeUtility::CalculateLastMonthDayResetTime(DateTime(2026, 3, 31, 1), -1, 0),
              DateTime(2026, 3, 31));
    // Valid days are 1 to 31 and −1 to −31; zero names no day from either end.
    EXPECT_THROW(TimeUtility::CalculateLastMonthDayResetTime(ref, 0, 0), engine::Error);
    EXPECT_THROW(TimeUtility::CalculateLastMonthDayResetTime(ref, 32, 0), engine::Error);
    EXPECT_THROW(TimeUtility::CalculateLastMonthDayResetTime(ref, -32, 0), engine::Error);
}

TEST_F(TimeUtilityTest, TimeStrings) {
    EXPECT_EQ(TimeUtility::GetDateTimeByDCTimeString("202603151230"),
              DateTime(2026, 3, 15, 12, 30));
    // Digits after the minutes do not count: the trailing 99 would be no valid second, yet the
    // result is the same.
    EXPECT_EQ(TimeUtility::GetDateTimeByDCTimeString("20260315123099"),
              DateTime(2026, 3, 15, 12, 30));
    // Two digits each for days, hours and minutes.
    EXPECT_EQ(TimeUtility::GetTimeSpanByDCTimeString("021030").ticks,
              (TimeSpan::FromDays(2) + TimeSpan::FromHours(10) + TimeSpan::FromMinutes(30)).ticks);
    // In turn: an odd number of digits, a letter, 30 February and month 13.
    for (const char* bad : {"20260315123", "2026031512x0", "202602301200", "202613011200"})
        EXPECT_THROW(TimeUtility::GetDateTimeByDCTimeString(bad), engine::Error) << bad;
    for (const char* bad : {"02103", "0210a0", ""})
        EXPECT_THROW(TimeUtility::GetTimeSpanByDCTimeString(bad), engine::Error) << bad;
}

TEST_F(TimeUtilityTest, RefreshTimes) {
    DateTime now = TimeUtility::Now();
    // 2.5 hours are 9000 seconds; 9000 / 3600 = 2.5, and only whole intervals count.
    EXPECT_EQ(TimeUtility::CalculateRefreshTimes(now.AddHours(-2.5), 3600), 2);
    // An interval of zero gives 0 instead of a division by zero.
    EXPECT_EQ(TimeUtility::CalculateRefreshTimes(now.AddHours(-2.5), 0), 0);
    EXPECT_EQ(TimeUtility::CalculateRefreshTimes(now.AddMinutes(-59), 3600), 0);
}

}  // namespace
