/*
 * Turns 64-bit counts of 100-nanosecond ticks since 1601 into local time or calendar fields. Both
 * conversions refuse null pointers and counts above INT64_MAX before any signed arithmetic, and
 * every failure ends in fail(), which sets ERROR_INVALID_PARAMETER.
 */
#include "host/kernel/file_times.h"

#include <time.h>

#include "host/kernel/errors.h"

namespace host {

namespace {

constexpr int64_t ticksPerSecond = 10000000;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t epochDifference = 11644473600LL;

uint64_t ticksOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fileTimeOf(uint64_t ticks) {
    return {static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

bool fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

bool FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
    if (!fileTime || !localFileTime) return fail();
    const uint64_t ticks = ticksOf(*fileTime);
    if (ticks > static_cast<uint64_t>(INT64_MAX)) return fail();
    const time_t seconds = static_cast<time_t>(static_cast<int64_t>(ticks) / ticksPerSecond - epochDifference);
    tm local{};
    if (!localtime_r(&seconds, &local)) return fail();
    // The offset in force at that instant is added to the original ticks, so the part below a
    // second survives. An offset of 3600 seconds adds 36000000000 ticks.
    const int64_t shifted = static_cast<int64_t>(ticks) + static_cast<int64_t>(local.tm_gmtoff) * ticksPerSecond;
    // Times just after 1601 drop below zero in zones west of UTC.
    if (shifted < 0) return fail();
    *localFileTime = fileTimeOf(static_cast<uint64_t>(shifted));
    return true;
}

bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    if (!fileTime || !systemTime) return fail();
    const uint64_t ticks = ticksOf(*fileTime);
    if (ticks > static_cast<uint64_t>(INT64_MAX)) return fail();
    const auto signedTicks = static_cast<int64_t>(ticks);
    // 12345678 ticks leave 2345678 past the second, which gives 234 milliseconds.
    const auto milliseconds = static_cast<uint16_t>(signedTicks % ticksPerSecond / 10000);
    return calendarFields(signedTicks / ticksPerSecond - epochDifference, milliseconds, false, *systemTime) || fail();
}

} // namespace host
