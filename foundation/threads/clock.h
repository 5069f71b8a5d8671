#pragma once
// The program's millisecond clock (0 at start, never wrapping), the calendar arithmetic of
// dates, and date and time texts: dates by a pattern of D, M and Y runs, times by field flags.
#include <cstdint>

#include "foundation/core/types.h"
#include "host/kernel/time.h"

namespace zt {

using SystemTime = host::SYSTEMTIME;

// Milliseconds since the clock module started; safe to read from any thread.
int64_t tickCountMs();

bool isLeapYear(int32_t year);
// Days counted so that 1 January of year 1 (proleptic Gregorian) is day 1.
int32_t dayNumber(int32_t year, int32_t month, int32_t day);
// 0 Sunday .. 6 Saturday.
int32_t dayOfWeek(const SystemTime& time);

// Pattern runs: D/d day, M/m month, Y/y year, either case. DDD and DDDD give the week day's short
// and long name, MMM and MMMM the month's; other runs give that many digits (a one-letter day or
// month run shows both digits from 10 on). A quote is dropped and the character after it is read
// as usual. An empty pattern is the default pattern.
String formatDate(const SystemTime& time, const String& pattern);

enum TimeFields : uint32_t { timeHours = 1, timeMinutes = 2, timeSeconds = 4, timeMilliseconds = 8 };
// The flagged fields of the time part, zero-padded, with separators between them.
String formatTime(const SystemTime& time, uint32_t fields);
String formatDateAndTime(const SystemTime& time, const String& pattern, uint32_t fields);
// The genitive form of a Cyrillic month name, lower-cased at the start; other names unchanged.
String toGenitiveMonthName(const String& name);

void sleepMs(uint32_t ms);
void beginTimerPeriod(uint32_t ms);
void endTimerPeriod(uint32_t ms);
void getLocalTime(SystemTime& time);

void startClockModule();

} // namespace zt
