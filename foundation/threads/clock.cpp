/*
 * Extends the wrapping 32-bit millisecond reading of the host into a 64-bit clock, and turns
 * calendar fields into day numbers and text. The clock functions share two atomics:
 * startClockModule sets both to one reading, and each later tickCountMs swaps in its own. The date
 * side holds no state: formatDate rewrites a copy of its pattern in place, getting weekday names
 * through dayNumber and month names through the genitive rule.
 */
#include "foundation/threads/clock.h"

#include <atomic>
#include <string>

#include "foundation/fixed_texts.h"
#include "foundation/text/numbers.h"
#include "host/kernel/thread.h"

namespace zt {

namespace {

// The clock's state in one word, so that readers at the counter's wrap agree through one
// compare-and-swap: the high half counts the wraps seen, the low half is the last raw reading.
std::atomic<uint64_t> clockState{0};
std::atomic<uint32_t> clockStartRaw{0};

// Row 0 is for common years and row 1 for leap years; columns start at January.
constexpr uint8_t monthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The last count decimal digits of value, zero-padded on the left.
String lastDigits(uint32_t value, int32_t count) {
    // The text starts as all zeros, so stopping once value reaches 0 leaves the padding: 5 with
    // count 2 gives "05", and 2024 with count 2 gives "24".
    String digits(static_cast<std::size_t>(count), u'0');
    for (int32_t i = count - 1; i >= 0 && value > 0; --i, value /= 10) digits[i] = static_cast<Char>(u'0' + value % 10);
    return digits;
}

// The position after the run of letter (either case) that starts at from.
std::size_t runEnd(const String& text, std::size_t from, Char upper) {
    const Char lower = static_cast<Char>(upper + 32);
    while (from < text.size() && (text[from] == upper || text[from] == lower)) ++from;
    return from;
}

Char upperAscii(Char c) {
    return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c;
}

} // namespace

int64_t tickCountMs() {
    uint64_t state = clockState.load(std::memory_order_acquire);
    uint64_t next;
    do {
        const uint32_t last = static_cast<uint32_t>(state);
        uint64_t wraps = state >> 32;
        // Read inside the loop, so that a retry compares a fresh reading with the newest state.
        const uint32_t raw = host::timeGetTime();
        // A smaller reading counts as a wrap when it is at least 2^31 below the last: 0xFFFFFFF0
        // followed by 5 does, a small step back does not. This needs readings no more than 2^31 ms
        // (about 24.8 days) apart.
        if (raw < last && last - raw > 0x7FFFFFFFu) ++wraps;
        next = wraps << 32 | raw;
    } while (!clockState.compare_exchange_weak(state, next, std::memory_order_acq_rel, std::memory_order_acquire));
    // Worked in signed 64 bits: start 0xFFFFFFF0, one wrap and raw 5 give 4294967296 + 5 -
    // 4294967280 = 21.
    return static_cast<int64_t>(next >> 32) * (int64_t{1} << 32) + static_cast<uint32_t>(next) -
           clockStartRaw.load(std::memory_order_acquire);
}

bool isLeapYear(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Whole years before this one come first, with their leap days, then the months before this one,
// then the day. For 1 March 2024: 738885 + 31 + 29 + 1 = 738946.
int32_t dayNumber(int32_t year, int32_t month, int32_t day) {
    const int32_t y = year - 1;
    int32_t days = 365 * y + y / 4 - y / 100 + y / 400 + day;
    const auto& lengths = monthLengths[isLeapYear(year) ? 1 : 0];
    for (int32_t m = 1; m < month && m <= 12; ++m) days += lengths[m - 1];
    return days;
}

// Day 1 was a Monday, so the remainder is the weekday directly: 738946 % 7 = 5, a Friday.
int32_t dayOfWeek(const SystemTime& time) {
    return dayNumber(time.wYear, time.wMonth, time.wDay) % 7;
}

String formatDate(const SystemTime& time, const String& pattern) {
    String text = pattern.empty() ? String(texts::defaultDatePattern) : pattern;
    std::size_t i = 0;
    while (i < text.size()) {
        const Char c = text[i];
        if (c == u'\'') {
            // The index stays put, because the erase has moved the next character into this place.
            text.erase(i, 1);
            continue;
        }
        const Char letter = upperAscii(c);
        if (c >= 0x80 || (letter != u'D' && letter != u'M' && letter != u'Y')) {
            ++i;
            continue;
        }
        std::size_t end = runEnd(text, i, letter);
        const int32_t k = static_cast<int32_t>(end - i);
        const uint32_t value = letter == u'D' ? time.wDay : letter == u'M' ? time.wMonth : time.wYear;
        if (letter != u'Y' && (k == 3 || k == 4)) {
            String name;
            if (letter == u'D') {
                const auto day = static_cast<std::size_t>(dayOfWeek(time));
                name = k == 3 ? texts::shortDayNames[day] : texts::longDayNames[day];
            } else {
                // A month outside 1..12 takes the first name, which keeps the index inside the
                // table.
                const std::size_t month = time.wMonth >= 1 && time.wMonth <= 12 ? time.wMonth - 1u : 0u;
                name = k == 3 ? texts::shortMonthNames[month] : texts::longMonthNames[month];
                // A full month name with text before it, as in a day followed by its month, takes
                // the genitive; at the very start it stays as it is.
                if (k == 4 && i > 0) name = toGenitiveMonthName(name);
            }
            text.replace(i, static_cast<std::size_t>(k), name);
            // Stepping over the inserted name keeps a D, M or Y inside it from being read as
            // another run.
            i += name.size();
            continue;
        }
        int32_t width = k;
        // A single D gives "5" for day 5 and "17" for day 17, while a single Y stays one digit.
        if (letter != u'Y' && k == 1 && value >= 10) width = 2;
        text.replace(i, static_cast<std::size_t>(k), lastDigits(value, width));
        i += static_cast<std::size_t>(width);
    }
    return text;
}

String formatTime(const SystemTime& time, uint32_t fields) {
    struct Field {
        uint32_t flag;
        uint16_t value;
        int32_t digits;
        Char separator;
    };
    // The table fixes the order of the output whatever flags are set. Each separator belongs to
    // the field after it, so the first field shown has none.
    const Field table[] = {
        {timeHours, time.wHour, 2, texts::timeFieldSeparator},
        {timeMinutes, time.wMinute, 2, texts::timeFieldSeparator},
        {timeSeconds, time.wSecond, 2, texts::timeFieldSeparator},
        {timeMilliseconds, time.wMilliseconds, 3, texts::millisecondSeparator},
    };
    String text;
    bool first = true;
    for (const Field& f : table) {
        if (!(fields & f.flag)) continue;
        if (!first) text += f.separator;
        first = false;
        text += intToStrPadded(f.value, f.digits, texts::timeFieldPad);
    }
    return text;
}

String formatDateAndTime(const SystemTime& time, const String& pattern, uint32_t fields) {
    return formatDate(time, pattern) + texts::dateTimeSeparator + formatTime(time, fields);
}

String toGenitiveMonthName(const String& name) {
    if (name.empty()) return name;
    String text = name;
    // Endings are matched by code point: U+0439 or U+044C is replaced by U+044F, so "Май" becomes
    // "мая", while U+0442 is kept and gets the suffix.
    const Char last = text.back();
    if (last == u'\u0439' || last == u'\u044C')
        text.back() = u'\u044F';
    else if (last == u'\u0442')
        text += texts::genitiveSuffix;
    if (text[0] >= u'\u0410' && text[0] <= u'\u042F') text[0] = static_cast<Char>(text[0] + 32);
    return text;
}

void sleepMs(uint32_t ms) {
    host::Sleep(ms);
}

// Each call must be matched by endTimerPeriod with the same value.
void beginTimerPeriod(uint32_t ms) {
    host::timeBeginPeriod(ms);
}

void endTimerPeriod(uint32_t ms) {
    host::timeEndPeriod(ms);
}

void getLocalTime(SystemTime& time) {
    host::GetLocalTime(&time);
}

// One reading fills both words, so time starts at 0 with no wraps counted. The two stores are
// separate steps, so run this before other threads read the clock.
void startClockModule() {
    const uint32_t raw = host::timeGetTime();
    clockStartRaw.store(raw, std::memory_order_release);
    clockState.store(raw, std::memory_order_release);
}

} // namespace zt
