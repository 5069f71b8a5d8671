/*
 * Checks how log lines are composed and where they go, without touching a file. A logger that
 * stores its lines stands in for a real output, so text, decorations and banners can be compared
 * exactly. Other tests cover locking between threads, the swap of the global current logger, the
 * debug output on stderr and the date format. The thread id source and the current logger are
 * global, and the tests that replace them put the old ones back.
 */
#include "foundation/logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/file_system.h"
#include "foundation/ref.h"

namespace zt {
namespace {

// Keeps every line it is given.
class RecordingLogger : public LockedLogger {
public:
    std::vector<String> lines;
    // Overrides the last step of logging, so the stored text already includes prefix and
    // decorations.
    void writeLine(const String& line) override { lines.push_back(line); }
};

// Two fixed ids, one shorter and one longer than the four hex digits that a decoration pads to.
uint32_t smallThreadId() { return 0x1F; }
uint32_t wideThreadId() { return 0x12345; }

// Puts a chosen thread id source in place for one block and restores the previous one on the way
// out, also when an ASSERT returns early.
class ThreadIdSourceScope {
public:
    explicit ThreadIdSourceScope(ThreadIdSource source) : previous_(std::exchange(logThreadIdSource, source)) {}
    ~ThreadIdSourceScope() { logThreadIdSource = previous_; }

private:
    ThreadIdSource previous_;
};

TEST(Logger, LinesAreBuiltFromPrefixDecorationsAndText) {
    auto logger = makeRef<RecordingLogger>();
    logger->setPrefix(u"app: ");
    logger->log(u"plain");
    {
        ThreadIdSourceScope ids(smallThreadId);
        logger->setShowThreadId(true);
        logger->log(u"small");
    }
    {
        ThreadIdSourceScope ids(wideThreadId);
        logger->log(u"wide");
    }
    {
        // With no source the line has neither id nor gap, although thread ids are still switched
        // on.
        ThreadIdSourceScope ids(nullptr);
        logger->log(u"no source");
    }
    logger->setShowThreadId(false);
    logger->setShowElapsedTime(true);
    logger->log(u"timed");
    ASSERT_EQ(logger->lines.size(), 5u);
    EXPECT_EQ(logger->lines[0], u"app: plain");
    EXPECT_EQ(logger->lines[1], u"app: #001F small");
    EXPECT_EQ(logger->lines[2], u"app: #12345 wide");
    EXPECT_EQ(logger->lines[3], u"app: no source");
    const String& timed = logger->lines[4];
    ASSERT_EQ(timed.rfind(u"app: +", 0), 0u) << std::string(timed.begin(), timed.end());
    const std::size_t ms = timed.find(u"ms timed");
    ASSERT_NE(ms, String::npos);
    // Checks the characters between the plus sign at index 5 and the "ms", which have to be
    // decimal digits.
    for (std::size_t i = 6; i < ms; ++i) EXPECT_TRUE(timed[i] >= u'0' && timed[i] <= u'9');
}

TEST(Logger, ConvenienceTextsAsTable) {
    auto logger = makeRef<RecordingLogger>();
    struct Point {
        int32_t x, y;
    };
    struct Box {
        int32_t left, top, right, bottom;
    };
    logger->logInt(u"n=", -42, u";");
    logger->logInts(u"[", {}, u"]");
    logger->logInts(u"[", {7}, u"]");
    // Wide values keep their low 32 bits, read as signed, so the list comes out as 1, 5, -1.
    logger->logInts(u"[", {1, int64_t{0x100000005}, 0xFFFFFFFF}, u"]");
    logger->logFloat(u"f=", 1.5, u"");
    // Whole floats lose their fraction: 2.0 is written as 2, while 1.5 keeps its digit.
    logger->logFloat(u"f=", 2.0, u"");
    logger->logFloat(u"f=", -0.25, u"");
    logger->logFloats(u"", {0.5, 3.0}, u"!");
    logger->logBool(u"b=", true, u"");
    logger->logBool(u"b=", false, u"");
    logger->logPoint(u"p=", Point{3, -4}, u"");
    logger->logRect(u"r=", Box{1, 2, 3, 4}, u"");
    const std::vector<String> expected = {
        u"n=-42;", u"[]", u"[7]", u"[1, 5, -1]", u"f=1.5", u"f=2", u"f=-0.25", u"0.5, 3!",
        u"b=true", u"b=false", u"p=3, -4", u"r=1, 2, 3, 4",
    };
    EXPECT_EQ(logger->lines, expected);
}

TEST(Logger, ElapsedTextCountsFromTheStopwatch) {
    auto logger = makeRef<RecordingLogger>();
    int32_t start = 0;
    // The returned value equals the one stored in start, so a caller can use either.
    EXPECT_EQ(startStopwatch(start), start);
    logger->logElapsed(u"took ", start, u" ms");
    ASSERT_EQ(logger->lines.size(), 1u);
    EXPECT_EQ(logger->lines[0].rfind(u"took ", 0), 0u);
    EXPECT_NE(logger->lines[0].find(u" ms"), String::npos);
}

TEST(Logger, BannersNameTheProgramAndRestoreTheDecorations) {
    auto logger = makeRef<RecordingLogger>();
    logger->setShowThreadId(true);
    logger->setShowElapsedTime(false);
    logger->setPrefix(u"");
    {
        ThreadIdSourceScope ids(smallThreadId);
        logger->writeStartBanner();
        logger->writeEndBanner();
        logger->log(u"after");
    }
    // Five lines of start banner, four of end banner and the final "after".
    ASSERT_EQ(logger->lines.size(), 10u);
    EXPECT_EQ(logger->lines[0], u"");
    EXPECT_EQ(logger->lines[1], logger->lines[4]);
    EXPECT_NE(logger->lines[2].find(exePath), String::npos);
    EXPECT_EQ(logger->lines[6], logger->lines[8]);
    EXPECT_NE(logger->lines[1], logger->lines[6]);
    EXPECT_NE(logger->lines[7].find(u" ms"), String::npos);
    // The id is back after the banners, which write their own lines without decorations.
    EXPECT_EQ(logger->lines[9], u"#001F after");
    EXPECT_TRUE(logger->decorations().threadId);
    EXPECT_FALSE(logger->decorations().elapsedTime);
}

TEST(Logger, LockedLoggerKeepsWholeLinesOfThreadsApart) {
    // The output notices when a second line arrives while one is being written.
    std::atomic<bool> busy{false};
    std::atomic<int> overlaps{0};
    std::atomic<int> lines{0};
    auto logger = makeRef<LockedLogger>();
    logger->setLineOutput([&](const String&) {
        // A flag that was already set means two threads are writing at once. The output itself
        // takes no lock, so only the logger can keep them apart.
        if (busy.exchange(true)) ++overlaps;
        std::this_thread::yield();
        busy = false;
        ++lines;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) logger->log(u"line");
        });
    for (auto& t : threads) t.join();
    // 4 threads times 500 lines, read after all threads have been joined.
    EXPECT_EQ(lines, 2000);
    EXPECT_EQ(overlaps, 0);
}

TEST(LoggerHolder, SetLoggerSwapsAndNullLeavesAPlainLogger) {
    // Keeps the original logger alive while others take its place; the last line of the test gives
    // this reference back to the holder.
    Ref<Logger> saved = Ref<Logger>::share(currentLogger());
    auto* recording = new RecordingLogger;
    setLogger(recording);
    EXPECT_EQ(currentLogger(), recording);
    // A repeated set of the same logger has to leave it alive, because it is written to and read
    // afterwards.
    setLogger(recording);
    EXPECT_EQ(currentLogger(), recording);
    logText(u"through the hook");
    ASSERT_EQ(recording->lines.size(), 1u);
    EXPECT_EQ(recording->lines[0], u"through the hook");
    setLogger(nullptr);
    // Null does not leave the holder empty: a plain logger steps in, so logText can still be
    // called.
    ASSERT_NE(currentLogger(), nullptr);
    EXPECT_NE(currentLogger(), recording);
    logText(u"dropped by the plain logger");
    setLogger(saved.detach());
}

TEST(DebugOutput, SendsTheTextAndAnOptionalNumberWithoutALineEnd) {
    ::testing::internal::CaptureStderr();
    debugOutput(u"count ", 5);
    debugOutput(u"|plain");
    debugOutput(u"|\u00E9");
    auto logger = makeRef<DebugOutputLogger>();
    logger->log(u"|line");
    // Entries follow each other directly with no line end, so the bars in the texts mark where
    // each begins. The accented letter arrives as UTF-8.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "count 5|plain|\xC3\xA9|line");
}

TEST(LogDateTime, FormatsDateThenTime) {
    SystemTime t{};
    t.wYear = 2024;
    t.wMonth = 7;
    t.wDay = 5;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 3;
    t.wMilliseconds = 7;
    // Single digits are padded, to two places in general and to three for the milliseconds.
    EXPECT_EQ(formatLogDateTime(t), u"2024-07-05 09:05:03.007");
    EXPECT_GE(msSinceLogStart(), 0);
}

} // namespace
} // namespace zt
