/*
 * Tests time text and arithmetic: timestamp, DateTimeString and gettimestamp all give "MM/DD/YY
 * HH:MM:SS", date2cstr turns a YYYYMMDD number into "MM/DD/YY" or empty text for an impossible
 * date, and timediff, addtime and elapsed work in milliseconds on timeval.
 */
#include "foundation/TimeUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Fixed zone and the C locale, so the texts are predictable.
class TimeTextTest : public testing::Test {
protected:
    void SetUp() override {
        // UTC set before tzset makes local-time conversion give the same text on every machine.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(TimeTextTest, DateThenSpaceThenTimeWithSeconds) {
    char out[64];
    timestamp(out, sizeof out, 1'000'000'000);  // 2001-09-09 01:46:40 UTC
    EXPECT_STREQ(out, "09/09/01 01:46:40");
    // Adding kClassicEpochOffset turns Unix seconds into the count DateTimeString takes, so both
    // calls give the same text.
    DateTimeString(uint32_t(1'000'000'000 + kClassicEpochOffset), out, sizeof out);
    EXPECT_STREQ(out, "09/09/01 01:46:40");
    gettimestamp(out, sizeof out);
    // 17 is 8 date characters, a space and 8 time characters.
    EXPECT_EQ(std::strlen(out), 17u);
    char tiny[5];
    timestamp(tiny, sizeof tiny, 0);  // does not fit: empty, never overrun
    EXPECT_STREQ(tiny, "");
}

TEST_F(TimeTextTest, Date2cstrReadsYearMonthDay) {
    struct Case {
        int32_t date;
        const char* expected;
    } cases[] = {
        {20240229, "02/29/24"}, {19991231, "12/31/99"}, {20230229, ""},
        {20241301, ""},         {20240100, ""},         {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        char out[32] = "garbage";
        date2cstr(c.date, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(TimeArithmetic, DifferencesAndSums) {
    const timeval a{100, 250'000};
    const timeval b{98, 750'000};
    // 100.25 s minus 98.75 s is 1.5 s, which is 1500 ms.
    EXPECT_EQ(timediff(a, b), 1500);
    EXPECT_EQ(timediff(b, a), -1500);

    struct Case {
        timeval start;
        int64_t ms;
        timeval expected;
    } cases[] = {
        {{10, 900'000}, 200, {11, 100'000}}, {{10, 100'000}, -200, {9, 900'000}},
        {{10, 0}, 2500, {12, 500'000}},      {{10, 0}, -1, {9, 999'000}},
        {{10, 999'999}, 0, {10, 999'999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // For {10, 0} minus 1 ms, a second is borrowed, giving {9, 999000}, so tv_usec stays
        // within 0 to 999999.
        timeval t = c.start;
        addtime(t, c.ms);
        EXPECT_EQ(t.tv_sec, c.expected.tv_sec);
        EXPECT_EQ(t.tv_usec, c.expected.tv_usec);
    }

    timeval past{};
    gettimeofday(&past, nullptr);
    addtime(past, -5000);
    // elapsed reads the real clock, so only a lower bound can be checked.
    EXPECT_GE(elapsed(past), 5000);
}

}  // namespace
