/*
 * Serves the millisecond counter and the local time from clock_gettime. timeGetTime calls through
 * an atomic function pointer that setMillisecondSource swaps, while GetLocalTime reads the
 * real-time clock directly and so ignores a replaced source.
 */
#include "host/kernel/time.h"

#include <time.h>

#include <atomic>

namespace host {

namespace {

uint32_t systemMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<uint32_t>(ms);
}

std::atomic<MillisecondSource> millisecondSource{systemMilliseconds};

} // namespace

uint32_t timeGetTime() {
    return millisecondSource.load(std::memory_order_acquire)();
}

MillisecondSource setMillisecondSource(MillisecondSource source) {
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
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become 2024 and 1.
    time->wYear = static_cast<uint16_t>(local.tm_year + 1900);
    time->wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time->wDay = static_cast<uint16_t>(local.tm_mday);
    time->wHour = static_cast<uint16_t>(local.tm_hour);
    time->wMinute = static_cast<uint16_t>(local.tm_min);
    time->wSecond = static_cast<uint16_t>(local.tm_sec);
    time->wMilliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
}

} // namespace host
