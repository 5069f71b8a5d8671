/*
 * Supplies a replaceable millisecond counter and turns clock moments into calendar fields.
 * timeGetTime calls whichever source is installed; GetLocalTime takes the real-time clock and
 * leaves the conversion to calendarFields, which also serves UTC.
 */
#include "host/kernel/time.h"

#include <time.h>

#include <atomic>

namespace host {

namespace {

uint32_t systemMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12000 + 345 = 12345.
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

std::atomic<MillisecondSource> millisecondSource{systemMilliseconds};

} // namespace

uint32_t timeGetTime() {
    return millisecondSource.load(std::memory_order_acquire)();
}

MillisecondSource setMillisecondSource(MillisecondSource source) {
    // The swap is one atomic step, so the returned source is exactly the one replaced and can be
    // passed back to restore it.
    return millisecondSource.exchange(source ? source : systemMilliseconds, std::memory_order_acq_rel);
}

uint32_t timeBeginPeriod(uint32_t) {
    return TIMERR_NOERROR;
}

uint32_t timeEndPeriod(uint32_t) {
    return TIMERR_NOERROR;
}

void GetLocalTime(SYSTEMTIME* time) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    calendarFields(now.tv_sec, static_cast<uint16_t>(now.tv_nsec / 1000000), true, *time);
}

bool calendarFields(int64_t seconds, uint16_t milliseconds, bool local, SYSTEMTIME& fields) {
    const auto moment = static_cast<time_t>(seconds);
    tm parts{};
    // Both conversions return null when the year does not fit in tm; fields is then left
    // untouched.
    if (!(local ? localtime_r(&moment, &parts) : gmtime_r(&moment, &parts))) return false;
    fields.wYear = static_cast<uint16_t>(parts.tm_year + 1900);
    fields.wMonth = static_cast<uint16_t>(parts.tm_mon + 1);
    fields.wDayOfWeek = static_cast<uint16_t>(parts.tm_wday);
    fields.wDay = static_cast<uint16_t>(parts.tm_mday);
    fields.wHour = static_cast<uint16_t>(parts.tm_hour);
    fields.wMinute = static_cast<uint16_t>(parts.tm_min);
    fields.wSecond = static_cast<uint16_t>(parts.tm_sec);
    fields.wMilliseconds = milliseconds;
    return true;
}

} // namespace host
