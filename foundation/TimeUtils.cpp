/*
 * Formats times as date and time text in the user's locale, and does millisecond arithmetic on
 * timeval. Every text function leaves out as an empty string when conversion or formatting fails.
 */
#include "foundation/TimeUtils.h"

#include <cstring>

namespace {

void Terminate(char* out, size_t outSize) {
    if (out && outSize > 0)
        out[0] = '\0';
}

void FormatLocal(time_t unixSeconds, const char* format, char* out, size_t outSize) {
    // Emptied before anything can fail, so no failure path leaves stale text in out.
    Terminate(out, outSize);
    if (!out || outSize == 0)
        return;
    tm local{};
    if (!localtime_r(&unixSeconds, &local))
        return;
    if (std::strftime(out, outSize, format, &local) == 0)
        out[0] = '\0';
}

}  // namespace

void DateTimeString(uint32_t classicSeconds, char* out, size_t outSize) {
    // Classic seconds minus the epoch offset: a value equal to kClassicEpochOffset becomes Unix
    // time 0.
    FormatLocal(time_t(int64_t(classicSeconds) - kClassicEpochOffset), "%x %X", out, outSize);
}

void gettimestamp(char* out, size_t outSize) {
    FormatLocal(std::time(nullptr), "%x %X", out, outSize);
}

void timestamp(char* out, size_t outSize, time_t unixSeconds) {
    FormatLocal(unixSeconds, "%x %X", out, outSize);
}

void date2cstr(int32_t yyyymmdd, char* out, size_t outSize) {
    Terminate(out, outSize);
    if (!out || outSize == 0)
        return;
    tm date{};
    date.tm_year = yyyymmdd / 10000 - 1900;
    date.tm_mon = yyyymmdd / 100 % 100 - 1;
    date.tm_mday = yyyymmdd % 100;
    // Noon keeps a daylight-saving shift inside mktime from moving the date to another day.
    date.tm_hour = 12;
    date.tm_isdst = -1;
    const int year = date.tm_year, month = date.tm_mon, day = date.tm_mday;
    // mktime normalises an impossible date (31 February) into another one: refuse those.
    if (yyyymmdd <= 0 || std::mktime(&date) == time_t(-1) || date.tm_year != year ||
        date.tm_mon != month || date.tm_mday != day)
        return;
    if (std::strftime(out, outSize, "%x", &date) == 0)
        out[0] = '\0';
}

int64_t timediff(const timeval& a, const timeval& b) {
    // Example: a = 5 s 200000 µs and b = 3 s 900000 µs give 2000 + (-700000 / 1000) = 1300 ms.
    return (int64_t(a.tv_sec) - b.tv_sec) * 1000 + (int64_t(a.tv_usec) - b.tv_usec) / 1000;
}

int64_t elapsed(const timeval& t) {
    timeval now{};
    gettimeofday(&now, nullptr);
    return timediff(now, t);
}

void addtime(timeval& t, int64_t ms) {
    int64_t micros = int64_t(t.tv_usec) + (ms % 1000) * 1000;
    int64_t seconds = int64_t(t.tv_sec) + ms / 1000;
    seconds += micros / 1'000'000;
    micros %= 1'000'000;
    // Example: 10 s 500000 µs plus -1700 ms gives micros -200000 and seconds 9, then 800000 µs and
    // 8 s.
    if (micros < 0) {
        micros += 1'000'000;
        seconds -= 1;
    }
    t.tv_sec = time_t(seconds);
    t.tv_usec = suseconds_t(micros);
}
