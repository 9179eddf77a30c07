/*
 * Turns calendar fields into 100 ns tick counts and back, and computes reminder and reset moments
 * from them. DaysFromCivil and CivilFromDays do the calendar work; DateTime arithmetic ends in a
 * range-checked constructor, so a result outside the range throws. Now shifts UtcNow by the zone
 * offset, and the push methods start from it, while methods given a reference time use that alone.
 * The replaceable clock and zone are shared state behind g_clockMutex.
 */
#include "library/time_utility.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/core/error.h"

namespace Velmora::Library {
namespace {

constexpr int64_t kTicksPerDay = TimeSpan::kTicksPerDay;
constexpr int64_t kTicksPerSecond = TimeSpan::kTicksPerSecond;
// Days from 0001-01-01 to 1970-01-01 (proleptic Gregorian calendar).
constexpr int64_t kDaysTo1970 = 719162;
constexpr int64_t kUnixEpochTicks = kDaysTo1970 * kTicksPerDay;

// Days since 0001-01-01 of a civil date (H. Hinnant's algorithm, shifted to year 1).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 this is 4 * 146097 + 135080 - 719468 = 0, plus 719162.
    return era * 146097 + int64_t(doe) - 719468 + kDaysTo1970;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    int64_t z = days - kDaysTo1970 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out first, so that dividing by 365 gives a year from 0 to 399 even on a
    // leap year's last day.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February of the next calendar
    // year.
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

std::mutex g_clockMutex;
std::function<DateTime()> g_clock;
std::function<int64_t(DateTime)> g_zone;

DateTime SystemUtcNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return DateTime(kUnixEpochTicks + ticks);
}

// The offset is looked up for the given moment, so daylight saving time counts when it applies on
// that date.
int64_t SystemZoneOffset(DateTime utc) {
    std::time_t t = std::time_t((utc.Ticks() - kUnixEpochTicks) / kTicksPerSecond);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

int64_t ToTicks(double amount, int64_t unit) {
    double t = amount * double(unit);
    // The limit lies just below the int64_t maximum, so llround cannot overflow; NaN and infinity
    // are rejected too.
    if (!std::isfinite(t) || std::fabs(t) > 9.2e18)
        throw engine::Error("date arithmetic out of range");
    return int64_t(std::llround(t));
}

}  // namespace

DateTime::DateTime(int64_t ticks) : m_ticks(ticks) {
    if (ticks < 0 || ticks > kMaxTicks)
        throw engine::Error(
            "date out of range (0001-01-01 to 9999-12-31): " + std::to_string(ticks) + " ticks");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second,
                   int millisecond) {
    // The month is tested before DaysInMonth is called, which would otherwise throw its own error
    // without the full date.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || millisecond < 0 || millisecond > 999) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "impossible date %04d-%02d-%02d %02d:%02d:%02d.%03d", year,
                      month, day, hour, minute, second, millisecond);
        throw engine::Error(buf);
    }
    m_ticks = DaysFromCivil(year, unsigned(month), unsigned(day)) * kTicksPerDay +
              hour * TimeSpan::kTicksPerHour + minute * TimeSpan::kTicksPerMinute +
              second * kTicksPerSecond + int64_t(millisecond) * 10'000;
}

bool DateTime::IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw engine::Error("month out of range: " + std::to_string(month));
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DateTime::Year() const {
    int y, m, d;
    CivilFromDays(m_ticks / kTicksPerDay, y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(m_ticks / kTicksPerDay, y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(m_ticks / kTicksPerDay, y, m, d);
    return d;
}

// 0001-01-01 was a Monday.
DayOfWeek DateTime::GetDayOfWeek() const {
    // Day 0 gives 1, Monday; 1970-01-01 is day 719162, and 719163 % 7 = 4, Thursday.
    return DayOfWeek((m_ticks / kTicksPerDay + 1) % 7);
}

DateTime DateTime::AddTicks(int64_t ticks) const {
    // Compares with the room left before adding, so a large positive step cannot overflow the sum.
    if ((ticks > 0 && m_ticks > kMaxTicks - ticks) || (ticks < 0 && m_ticks < -ticks))
        throw engine::Error("date arithmetic leaves 0001-01-01 to 9999-12-31");
    return DateTime(m_ticks + ticks);
}
DateTime DateTime::AddDays(double days) const {
    return AddTicks(ToTicks(days, kTicksPerDay));
}
DateTime DateTime::AddHours(double h) const {
    return AddTicks(ToTicks(h, TimeSpan::kTicksPerHour));
}
DateTime DateTime::AddMinutes(double m) const {
    return AddTicks(ToTicks(m, TimeSpan::kTicksPerMinute));
}
DateTime DateTime::AddSeconds(double s) const {
    return AddTicks(ToTicks(s, kTicksPerSecond));
}

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    CivilFromDays(m_ticks / kTicksPerDay, y, m, d);
    // Counting months from 0 lets one division give year and month: 2024-01-31 plus 1 month is
    // 24289, hence 2024 and month 2, and the day drops to 29. The year test must precede
    // DaysInMonth, since a negative total can give a month below 1.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int64_t ny = total / 12;
    int nm = int(total % 12) + 1;
    if (ny < 1 || ny > 9999) throw engine::Error("date arithmetic leaves 0001-01-01 to 9999-12-31");
    int nd = std::min(d, DaysInMonth(int(ny), nm));
    return DateTime(DaysFromCivil(ny, unsigned(nm), unsigned(nd)) * kTicksPerDay +
                    m_ticks % kTicksPerDay);
}

std::string DateTime::ToString() const {
    int y, m, d;
    CivilFromDays(m_ticks / kTicksPerDay, y, m, d);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, Hour(), Minute(),
                  Second());
    std::string out = buf;
    // Half a second is 5,000,000 ticks and prints as ".5000000".
    if (int64_t frac = m_ticks % kTicksPerSecond) {
        std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(frac));
        out += buf;
    }
    return out;
}

DateTime TimeUtility::UtcNow() {
    // The function is copied under the lock and called after its release: the mutex is not
    // recursive, so a clock that calls SetClock would otherwise deadlock.
    std::function<DateTime()> clock;
    {
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : SystemUtcNow();
}

DateTime TimeUtility::Now() {
    DateTime utc = UtcNow();
    std::function<int64_t(DateTime)> zone;
    {
        std::lock_guard lock(g_clockMutex);
        zone = g_zone;
    }
    int64_t offset = zone ? zone(utc) : SystemZoneOffset(utc);
    return utc.AddTicks(offset * kTicksPerSecond);
}

void TimeUtility::SetClock(std::function<DateTime()> utcNow) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(utcNow);
}

void TimeUtility::SetTimeZone(std::function<int64_t(DateTime)> offsetSeconds) {
    std::lock_guard lock(g_clockMutex);
    g_zone = std::move(offsetSeconds);
}

// The ticks are used as they stand, so a date from Now() gives seconds of local time, not of UTC.
int64_t TimeUtility::GetUnixTimestamp(const DateTime& date) {
    // C++ integer division truncates toward zero, as the stored form requires.
    return (date.Ticks() - kUnixEpochTicks) / kTicksPerSecond;
}

DateTime TimeUtility::GetTimeFromTimestamp(int64_t timestamp) {
    constexpr int64_t kMin = -kUnixEpochTicks / kTicksPerSecond;
    constexpr int64_t kMax = (DateTime::kMaxTicks - kUnixEpochTicks) / kTicksPerSecond;
    // Tested in seconds before the multiplication, which could overflow for a large time stamp.
    if (timestamp < kMin || timestamp > kMax)
        throw engine::Error("time stamp " + std::to_string(timestamp) +
                            " lies outside 0001-01-01 to 9999-12-31");
    return DateTime(kUnixEpochTicks + timestamp * kTicksPerSecond);
}

// With addDay 0 at 20:00 the result is two hours in the past, and CalculatePushInterval then gives
// a negative span.
DateTime TimeUtility::CalculatePushDay(int addDay) {
    return Now().AddDays(addDay).Date().AddHours(18);
}

TimeSpan TimeUtility::CalculatePushInterval(int addDay) {
    return CalculatePushDay(addDay) - Now();
}

DateTime TimeUtility::CalculaterFirstPush(int addDay) {
    return CalculatePushDay(addDay);
}

DateTime TimeUtility::CalculatePushResetTime() {
    DateTime now = Now();
    if (now.Hour() <= 8) return now.Date().AddHours(9);
    return now.Date().AddDays(1).AddHours(8);
}

DateTime TimeUtility::CalculateLastHourResetTime(const DateTime& referenceTime, int resetHour,
                                                 int timeOffset) {
    // Works in the shifted clock and shifts back at the end. For reference 2026-03-15 20:00, reset
    // hour 5 and offset 8, t is 04:00 on the 16th; 05:00 that day is still ahead, so c becomes
    // 05:00 on the 15th and the result 21:00 on the 14th.
    DateTime t = referenceTime.AddHours(timeOffset);
    DateTime c = t.Date().AddHours(resetHour);
    if (c > t) c = c.AddDays(-1);
    return c.AddHours(-timeOffset);
}

DateTime TimeUtility::CalculateLastWeeklyResetTime(const DateTime& referenceTime, int resetDay,
                                                   int resetHour, int timeOffset) {
    DateTime d =
        CalculateLastHourResetTime(referenceTime, resetHour, timeOffset).AddHours(timeOffset);
    // Moves to the reset day of the same Sunday-based week, which may lie ahead. From Tuesday
    // 2026-03-17 12:00 with reset day 5, hour 5 and offset 0, this gives Friday the 20th, and the
    // loop steps back to the 13th.
    d = d.AddDays(resetDay - int(d.GetDayOfWeek()));
    DateTime limit = referenceTime.AddHours(timeOffset);
    while (d > limit) d = d.AddDays(-7);
    return d.AddHours(-timeOffset);
}

DateTime TimeUtility::CalculateLastMonthDayResetTime(const DateTime& referenceTime, int resetDay,
                                                     int resetHourInDay) {
    int year = referenceTime.Year(), month = referenceTime.Month();
    int days = DateTime::DaysInMonth(year, month);
    // In a 30-day month, -1 gives 30 - 1 + 1 = 30.
    if (resetDay <= 0) resetDay = days + resetDay + 1;
    if (resetDay < 1 || resetDay > days)
        throw engine::Error("month-day reset: day " + std::to_string(resetDay) + " is not in " +
                            std::to_string(year) + "-" + std::to_string(month) + " (1 to " +
                            std::to_string(days) + ")");
    DateTime c(year, month, resetDay, resetHourInDay);
    // For reference 2026-03-10 and day 15, the 15th is still ahead, so the result is in February.
    if (c > referenceTime) c = c.AddMonths(-1);
    return c;
}

namespace {
// Checks nothing itself: RequireDigits must have accepted the text up to at + count.
int Digits(const std::string& text, size_t at, size_t count) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) v = v * 10 + (text[i] - '0');
    return v;
}
void RequireDigits(const std::string& text, size_t count, const char* what) {
    if (text.size() < count)
        throw engine::Error(std::string(what) + " \"" + text +
                            "\" is too short: expected at least " + std::to_string(count) +
                            " digits");
    // Only the first `count` characters are tested, and the callers ignore what follows them. The
    // cast matters because isdigit is undefined for negative char values.
    for (size_t i = 0; i < count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            throw engine::Error(std::string(what) + " \"" + text + "\" is not made of digits");
}
}  // namespace

DateTime TimeUtility::GetDateTimeByDCTimeString(const std::string& text) {
    RequireDigits(text, 12, "date text");
    return DateTime(Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2), Digits(text, 8, 2),
                    Digits(text, 10, 2), 0);
}

TimeSpan TimeUtility::GetTimeSpanByDCTimeString(const std::string& text) {
    RequireDigits(text, 6, "time span text");
    // The parts are summed without a range check: "013000" is 1 day and 30 hours, so Days() gives
    // 2 and Hours() 6.
    int64_t d = Digits(text, 0, 2), h = Digits(text, 2, 2), m = Digits(text, 4, 2);
    return {d * TimeSpan::kTicksPerDay + h * TimeSpan::kTicksPerHour +
            m * TimeSpan::kTicksPerMinute};
}

int TimeUtility::CalculateRefreshTimes(const DateTime& lastCheck, int64_t resetTimestamp) {
    if (resetTimestamp == 0) return 0;
    // With 7,300 seconds elapsed and a period of 3,600 the result is 2. `lastCheck` must be local
    // time like Now(), or the zone offset counts as elapsed time.
    return int((GetUnixTimestamp(Now()) - GetUnixTimestamp(lastCheck)) / resetTimestamp);
}

}  // namespace Velmora::Library
