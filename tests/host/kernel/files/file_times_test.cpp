/*
 * Checks how file times turn into calendar fields and into local time. The local time test reads
 * its results through the calendar conversion, so a fault there shows up in both tests.
 */
#include "host/kernel/file_times.h"

#include <gtest/gtest.h>
#include <time.h>

#include "tests/support/scoped_variable.h"

namespace host {
namespace {

// 100 ns steps from 1601 to the instant, given as seconds since 1970.
FILETIME fileTimeAt(int64_t unixSeconds, int64_t extraTicks = 0) {
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10000000 steps. The
    // count is then split into its low and high 32 bits.
    const uint64_t ticks = static_cast<uint64_t>((unixSeconds + 11644473600LL) * 10000000LL + extraTicks);
    return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

SYSTEMTIME fieldsOf(const FILETIME& time) {
    SYSTEMTIME fields{};
    // ASSERT needs a void function, so a failed conversion is reported here and the fields stay
    // zero.
    EXPECT_TRUE(FileTimeToSystemTime(&time, &fields));
    return fields;
}

TEST(FileTimes, CalendarFieldsOfAFileTime) {
    // 2024-02-29 13:45:30.123, a Thursday.
    const SYSTEMTIME t = fieldsOf(fileTimeAt(1709214330, 1234567));
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 29);
    // Days count from Sunday as 0.
    EXPECT_EQ(t.wDayOfWeek, 4);
    EXPECT_EQ(t.wHour, 13);
    EXPECT_EQ(t.wMinute, 45);
    EXPECT_EQ(t.wSecond, 30);
    // 1234567 steps are 123.4567 ms; the rest is cut off.
    EXPECT_EQ(t.wMilliseconds, 123);
    const SYSTEMTIME start = fieldsOf({0, 0});
    EXPECT_EQ(start.wYear, 1601);
    EXPECT_EQ(start.wMonth, 1);
    EXPECT_EQ(start.wDay, 1);
    // The top bit of the 64-bit count is set, which is refused.
    const FILETIME beyond{0, 0x80000000};
    SYSTEMTIME fields{};
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &fields));
}

TEST(FileTimes, LocalTimeTakesTheOffsetOfTheInstant) {
    {
        // In this notation CET-1 lies one hour ahead of UTC. tzset makes the C library take up the
        // change, here and again after the block.
        const zt::test::ScopedVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        ::tzset();
        FILETIME local{};
        // 2024-01-15 12:00 UTC is 13:00 in winter, 2024-07-15 12:00 UTC 14:00 in summer.
        const FILETIME winter = fileTimeAt(1705320000);
        EXPECT_TRUE(FileTimeToLocalFileTime(&winter, &local));
        EXPECT_EQ(fieldsOf(local).wHour, 13);
        const FILETIME summer = fileTimeAt(1721044800);
        EXPECT_TRUE(FileTimeToLocalFileTime(&summer, &local));
        EXPECT_EQ(fieldsOf(local).wHour, 14);
        EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &local));
    }
    ::tzset();
}

} // namespace
} // namespace host
