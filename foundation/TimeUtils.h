#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

// Seconds from the classic platform epoch (1904-01-01) to the Unix epoch.
constexpr int64_t kClassicEpochOffset = 2082844800;

// Date and time texts in the user's locale: the abbreviated date, a space, and the time of
// day with seconds. `out` receives at most `outSize` bytes, terminated.
void DateTimeString(uint32_t classicSeconds, char* out, size_t outSize);
void gettimestamp(char* out, size_t outSize);
void timestamp(char* out, size_t outSize, time_t unixSeconds);
// The date alone, for year × 10000 + month × 100 + day; "" for an impossible date.
void date2cstr(int32_t yyyymmdd, char* out, size_t outSize);

// Milliseconds from b to a.
int64_t timediff(const timeval& a, const timeval& b);
// Milliseconds from t to now (wall clock).
int64_t elapsed(const timeval& t);
// Adds milliseconds (may be negative), keeping the microseconds within 0..999999.
void addtime(timeval& t, int64_t ms);
