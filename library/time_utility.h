#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Velmora::Library {

/// A length of time in 100 ns ticks.
struct TimeSpan {
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
    static constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
    static constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;

    int64_t ticks = 0;

    static TimeSpan FromDays(double d) { return {int64_t(d * kTicksPerDay)}; }
    static TimeSpan FromHours(double h) { return {int64_t(h * kTicksPerHour)}; }
    static TimeSpan FromMinutes(double m) { return {int64_t(m * kTicksPerMinute)}; }
    static TimeSpan FromSeconds(double s) { return {int64_t(s * kTicksPerSecond)}; }
    /// Whole days (truncated toward zero), and the hour/minute/second parts of the rest.
    int64_t Days() const { return ticks / kTicksPerDay; }
    int Hours() const { return int((ticks / kTicksPerHour) % 24); }
    int Minutes() const { return int((ticks / kTicksPerMinute) % 60); }
    int Seconds() const { return int((ticks / kTicksPerSecond) % 60); }
    double TotalDays() const { return double(ticks) / kTicksPerDay; }
    double TotalHours() const { return double(ticks) / kTicksPerHour; }
    double TotalMinutes() const { return double(ticks) / kTicksPerMinute; }
    double TotalSeconds() const { return double(ticks) / kTicksPerSecond; }
    TimeSpan operator-() const { return {-ticks}; }
    TimeSpan operator+(TimeSpan o) const { return {ticks + o.ticks}; }
    TimeSpan operator-(TimeSpan o) const { return {ticks - o.ticks}; }
    auto operator<=>(const TimeSpan&) const = default;
};

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

/// A wall-clock date and time (no time zone) in 100 ns ticks from 0001-01-01 00:00:00,
/// valid from 0001-01-01 to 9999-12-31 23:59:59.9999999.
class DateTime {
public:
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

    constexpr DateTime() = default;
    /// Throws engine::Error for ticks outside the valid range.
    explicit DateTime(int64_t ticks);
    /// Throws engine::Error for an impossible date or time.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0);

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(kMaxTicks); }
    static bool IsLeapYear(int year);
    /// Throws engine::Error for a month outside 1..12.
    static int DaysInMonth(int year, int month);

    int64_t Ticks() const { return m_ticks; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int((m_ticks / TimeSpan::kTicksPerHour) % 24); }
    int Minute() const { return int((m_ticks / TimeSpan::kTicksPerMinute) % 60); }
    int Second() const { return int((m_ticks / TimeSpan::kTicksPerSecond) % 60); }
    int Millisecond() const { return int((m_ticks / 10'000) % 1000); }
    DayOfWeek GetDayOfWeek() const;
    /// The same day at 00:00:00.
    DateTime Date() const { return DateTime(m_ticks - m_ticks % TimeSpan::kTicksPerDay); }
    TimeSpan TimeOfDay() const { return {m_ticks % TimeSpan::kTicksPerDay}; }

    // Arithmetic throws engine::Error when the result leaves the valid range.
    DateTime AddTicks(int64_t ticks) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span.ticks); }
    DateTime AddDays(double days) const;
    DateTime AddHours(double hours) const;
    DateTime AddMinutes(double minutes) const;
    DateTime AddSeconds(double seconds) const;
    /// Months ahead (or back when negative); the day is reduced to the last day of a shorter
    /// month.
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const { return AddMonths(years * 12); }

    TimeSpan operator-(const DateTime& o) const { return {m_ticks - o.m_ticks}; }
    DateTime operator+(TimeSpan s) const { return Add(s); }
    DateTime operator-(TimeSpan s) const { return AddTicks(-s.ticks); }
    auto operator<=>(const DateTime&) const = default;

    /// "2026-03-15 12:00:00" (with ".fffffff" when there are sub-second ticks).
    std::string ToString() const;

private:
    int64_t m_ticks = 0;
};

/// Dates, whole-second local timestamps and the moments of reminders and periodic resets.
/// Everything is local wall-clock time; nothing here converts between time zones.
class TimeUtility {
public:
    /// The current UTC time (the system clock unless a test replaced it).
    static DateTime UtcNow();
    /// The device's local wall-clock time: UtcNow() shifted by the time zone's offset.
    static DateTime Now();

    /// Replaces the clock that gives UTC time (empty: the system clock again).
    static void SetClock(std::function<DateTime()> utcNow);
    /// Replaces the time zone: the offset in seconds east of UTC at a given UTC time
    /// (empty: the system's zone again).
    static void SetTimeZone(std::function<int64_t(DateTime utc)> offsetSeconds);

    /// Whole seconds from 1970-01-01 00:00:00 to `date`, truncated toward zero.
    static int64_t GetUnixTimestamp(const DateTime& date);
    /// 1970-01-01 00:00:00 plus `timestamp` seconds; engine::Error outside 0001..9999.
    static DateTime GetTimeFromTimestamp(int64_t timestamp);

    /// Today + `addDay` days at 18:00:00.
    static DateTime CalculatePushDay(int addDay);
    /// CalculatePushDay(addDay) − now.
    static TimeSpan CalculatePushInterval(int addDay);
    /// The same as CalculatePushDay(addDay).
    static DateTime CalculaterFirstPush(int addDay);
    /// Hours 0–8: today 09:00; otherwise tomorrow 08:00.
    static DateTime CalculatePushResetTime();
    /// The latest `resetHour`:00 not after the reference, in a clock shifted by `timeOffset`
    /// hours.
    static DateTime CalculateLastHourResetTime(const DateTime& referenceTime, int resetHour,
                                               int timeOffset);
    /// The latest weekly reset on `resetDay` (0 Sunday .. 6 Saturday) at `resetHour`.
    static DateTime CalculateLastWeeklyResetTime(const DateTime& referenceTime, int resetDay,
                                                 int resetHour, int timeOffset);
    /// The latest reset on day `resetDay` of a month (≤ 0 counts from the month's end: −1 is
    /// the last day); engine::Error when the day falls outside the reference's month.
    static DateTime CalculateLastMonthDayResetTime(const DateTime& referenceTime, int resetDay,
                                                   int resetHourInDay);
    /// "yyyyMMddHHmm…" → that date at 0 seconds; engine::Error for bad text or dates.
    static DateTime GetDateTimeByDCTimeString(const std::string& text);
    /// "ddHHmm…" → that span; engine::Error for bad text.
    static TimeSpan GetTimeSpanByDCTimeString(const std::string& text);
    /// Whole periods of `resetTimestamp` seconds since `lastCheck` (0 when the period is 0).
    static int CalculateRefreshTimes(const DateTime& lastCheck, int64_t resetTimestamp);
};

}  // namespace Velmora::Library
