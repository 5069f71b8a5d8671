/*
 * Checks the millisecond clock, the calendar arithmetic and the date and time formatting. The
 * clock tests replace the system's 32-bit counter with a fake one, so they can place it just
 * before its wrap and follow the 64-bit result across it. That source is global state, which is
 * why the fixture restores it after each test. The formatting tests are tables over fixed dates;
 * only the last test reads the real time.
 */
#include "foundation/threads/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zt {
namespace {

SystemTime date(uint16_t year, uint16_t month, uint16_t day) {
    SystemTime t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    // Computed last, because dayOfWeek takes the same struct and needs its date filled in.
    t.wDayOfWeek = static_cast<uint16_t>(dayOfWeek(t));
    return t;
}

// A counter that the clock reads in place of the system's; each reading is one step on.
std::atomic<uint32_t> fakeCounter{0};
// fetch_add returns the value before the step, so threads calling at once still get different
// readings. After 0xFFFFFFFF the counter goes on at 0.
uint32_t stepCounter() {
    return fakeCounter.fetch_add(1, std::memory_order_relaxed);
}
// Leaves the counter alone, so a test decides the exact raw value of each reading.
uint32_t readCounter() {
    return fakeCounter.load(std::memory_order_relaxed);
}

// Drives the clock from the fake counter for one test and gives the system's back after it.
class FakeCounterClock : public ::testing::Test {
protected:
    // The order matters: startClockModule takes its zero point from the current source, so the
    // counter and the source must be in place first.
    void use(host::MillisecondSource source, uint32_t start) {
        fakeCounter = start;
        host::setMillisecondSource(source);
        startClockModule();
    }
    // Runs even when the test has failed. The clock is started again so that its zero point comes
    // from the system's counter and not from the fake one.
    void TearDown() override {
        host::setMillisecondSource(nullptr);
        startClockModule();
    }
};

TEST_F(FakeCounterClock, StartsAtZeroAndCrossesTheWrapForwards) {
    use(readCounter, 0xFFFFFF00u);
    EXPECT_EQ(tickCountMs(), 0);
    fakeCounter = 0x00000100u;
    // 0x100 steps up to the wrap and 0x100 after it make 0x200, or 512.
    EXPECT_EQ(tickCountMs(), 512);
    // A small step back is not a wrap.
    fakeCounter = 0x000000F0u;
    EXPECT_EQ(tickCountMs(), 496);
    fakeCounter = 0x80000400u;
    EXPECT_EQ(tickCountMs(), 0x80000500LL);
    // Back by just under half the range is still a step back; by more it is the next wrap.
    fakeCounter = 0x00000401u;
    // The step back is 0x7FFFFFFF, one less than half the range, so the result falls to 0x401 +
    // 0x100.
    EXPECT_EQ(tickCountMs(), 0x501LL);
    fakeCounter = 0x80000400u;
    // The result is not needed, but the clock must see the high value again: from 0x401, a reading
    // of 0x300 would be a small step back. From 0x80000400 the drop is 0x80000100, more than half
    // the range, and counts as a wrap.
    tickCountMs();
    fakeCounter = 0x00000300u;
    EXPECT_EQ(tickCountMs(), 0x100000400LL);
}

// The counter starts 4096 steps before the wrap and the threads take 8000 readings together, so
// the wrap falls about midway while all of them may be reading.
TEST_F(FakeCounterClock, ReadersOnSeveralThreadsAddTheWrapOnce) {
    constexpr uint32_t start = 0xFFFFF000u;
    constexpr int threads = 4;
    constexpr int readsPerThread = 2000;
    use(stepCounter, start);
    std::vector<std::vector<int64_t>> seen(threads);
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t)
        readers.emplace_back([&seen, t] {
            // Each thread appends only to its own vector, and the outer vector keeps its size, so
            // no lock is needed.
            for (int i = 0; i < readsPerThread; ++i) seen[t].push_back(tickCountMs());
        });
    for (auto& r : readers) r.join();
    // Every raw reading is one step after the one before, so no result can pass the number of
    // readings taken; a doubled wrap would put results 2^32 too far.
    const int64_t readings = static_cast<int64_t>(fakeCounter.load()) - start + (int64_t{1} << 32);
    int64_t latest = 0;
    for (const auto& results : seen)
        for (std::size_t i = 0; i < results.size(); ++i) {
            // The bound adds 2^32 to undo the wrap. The 8000 reads alone take the counter from
            // 0xFFFFF000 to 0xF40, and 0xF40 - 0xFFFFF000 + 2^32 is 8000 again.
            EXPECT_LT(results[i], readings);
            if (i > 0) {
                EXPECT_GT(results[i], results[i - 1]);
            }
            latest = std::max(latest, results[i]);
        }
    // The wrap lies 0x1000 steps after the start, so only a later result proves that it was
    // crossed.
    EXPECT_GT(latest, int64_t{0x1000}) << "the readings did not cross the wrap";
}

TEST(Calendar, LeapYearsDayNumbersAndWeekDays) {
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_FALSE(isLeapYear(2023));
    // Day numbers count from 1, not 0, and that first day has weekday 1, a Monday.
    EXPECT_EQ(dayNumber(1, 1, 1), 1);
    EXPECT_EQ(dayOfWeek(date(1, 1, 1)), 1);
    EXPECT_EQ(dayOfWeek(date(2000, 1, 1)), 6);
    EXPECT_EQ(dayOfWeek(date(2024, 7, 5)), 5);
    EXPECT_EQ(dayOfWeek(date(2024, 3, 1)), 5);
    // February 29 lies between the two dates in 2024, so they are two days apart.
    EXPECT_EQ(dayNumber(2024, 3, 1) - dayNumber(2024, 2, 28), 2);
    EXPECT_EQ(dayNumber(2023, 3, 1) - dayNumber(2023, 2, 28), 1);
}

// The length of a run of letters sets the zero-padded width, and a short year keeps its last
// digits: yyy gives 024. Three or four letters select a name for days and months, but five M go
// back to a number. An m is a month here, never minutes, and an empty pattern acts as dd.MM.yyyy.
TEST(FormatDate, PatternsAsTable) {
    const SystemTime july5 = date(2024, 7, 5);
    const SystemTime dec15 = date(2024, 12, 15);
    const SystemTime oldYear = date(7, 7, 5);
    struct Case {
        const SystemTime* time;
        const char16_t* pattern;
        const char16_t* expected;
    } cases[] = {
        {&july5, u"d.M.yyyy", u"5.7.2024"},
        {&july5, u"dd.MM.yy", u"05.07.24"},
        {&dec15, u"D", u"15"},
        {&dec15, u"d.m", u"15.12"},
        {&july5, u"MMMMM", u"00007"},
        {&july5, u"yyy", u"024"},
        {&oldYear, u"YYYY", u"0007"},
        {&july5, u"", u"05.07.2024"},
        {&july5, u"ddd, d MMM", u"Fri, 5 Jul"},
        {&july5, u"dddd", u"Friday"},
        {&july5, u"MMMM d", u"July 5"},
        {&july5, u"d MMMM", u"5 July"},
        // Mixed case counts as one run; a quote is dropped and protects nothing.
        {&july5, u"dD/mM", u"05/07"},
        {&july5, u"'d'-x", u"5-x"},
        {&july5, u"\u00E9t\u00E9 d", u"\u00E9t\u00E9 5"},
        {&july5, u"at hh", u"at hh"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDate(*c.time, c.pattern), c.expected)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
}

// The fields are bits: 1 hours, 2 minutes, 4 seconds, 8 milliseconds. A separator appears only
// between two chosen fields, so 2 alone gives "05" and 4 | 8 gives "03.007".
TEST(FormatTime, FieldsAsTable) {
    SystemTime t{};
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 3;
    t.wMilliseconds = 7;
    struct Case {
        uint32_t fields;
        const char16_t* expected;
    } cases[] = {
        {15, u"09:05:03.007"}, {2, u"05"}, {1 | 2, u"09:05"}, {4 | 8, u"03.007"}, {8, u"007"}, {0, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatTime(t, c.fields), c.expected) << c.fields;
    t.wYear = 2024;
    t.wMonth = 7;
    t.wDay = 5;
    EXPECT_EQ(formatDateAndTime(t, u"d.M.yyyy", 3), u"5.7.2024 09:05");
}

// A final U+0439 or U+044C is replaced by U+044F, and after U+0442 a U+0430 is added. The Cyrillic
// results are all lower case, while the Latin name comes back unchanged, capital included.
TEST(GenitiveMonthName, EndingsAsTable) {
    struct Case {
        const char16_t* name;
        const char16_t* expected;
    } cases[] = {
        {u"", u""},
        {u"\u041C\u0430\u0439", u"\u043C\u0430\u044F"},                                     // May
        {u"\u042F\u043D\u0432\u0430\u0440\u044C", u"\u044F\u043D\u0432\u0430\u0440\u044F"}, // January
        {u"\u041C\u0430\u0440\u0442", u"\u043C\u0430\u0440\u0442\u0430"},                   // March
        {u"\u0438\u044E\u043D\u044C", u"\u0438\u044E\u043D\u044F"},                         // June, lower already
        {u"July", u"July"},
    };
    for (const auto& c : cases) EXPECT_EQ(toGenitiveMonthName(c.name), c.expected);
}

// The time is live, so only ranges can be checked, along with the weekday agreeing with the date.
// A machine set to a year before 2020 fails here.
TEST(LocalTime, FieldsAreInRange) {
    SystemTime t{};
    getLocalTime(t);
    EXPECT_GE(t.wYear, 2020);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_GE(t.wDay, 1);
    EXPECT_LE(t.wDay, 31);
    EXPECT_EQ(t.wDayOfWeek, dayOfWeek(t));
    EXPECT_LT(t.wHour, 24);
    EXPECT_LT(t.wMilliseconds, 1000);
}

} // namespace
} // namespace zt
