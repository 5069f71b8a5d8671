#pragma once
// The system's millisecond counter, timer resolution and local time in the shape of the Win32
// API. The counter's source is replaceable so that tests can drive it across its 32-bit wrap.
#include <cstdint>

namespace host {

struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;
    uint16_t wDayOfWeek;
    uint16_t wDay;
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

// Milliseconds of the monotonic clock, wrapping at 2^32.
uint32_t timeGetTime();

using MillisecondSource = uint32_t (*)();
// Installs the source timeGetTime reads and returns the previous one; null restores the system's.
MillisecondSource setMillisecondSource(MillisecondSource source);

constexpr uint32_t TIMERR_NOERROR = 0;
// Timer resolution requests: the system's timers here are already fine-grained, so these only
// accept the request.
uint32_t timeBeginPeriod(uint32_t milliseconds);
uint32_t timeEndPeriod(uint32_t milliseconds);

// The local date and time (localtime_r of the system clock), milliseconds included.
void GetLocalTime(SYSTEMTIME* time);

// The calendar fields of a moment in seconds since 1970, in local time or in UTC; false when
// the system cannot place it.
bool calendarFields(int64_t seconds, uint16_t milliseconds, bool local, SYSTEMTIME& fields);

} // namespace host
