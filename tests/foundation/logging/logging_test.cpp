/*
 * Follows a log line from its text to the bytes in a file. A recording logger catches finished
 * lines in memory, which pins down prefix, decorations, number formats and banners. The file tests
 * then check encoding, appending, stream ownership and the places tried when no path is given,
 * partly on real temporary files and partly on a file system in memory. Much of the state is
 * global: the thread id source, the current logger, the leak report folder, the executable path
 * and an environment variable. Tests that change these put them back, so that later tests start
 * from the same values.
 */
#include "foundation/logging/logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/leak_report.h"
#include "foundation/core/ref.h"
#include "foundation/files/file_system.h"
#include "foundation/streams/stream.h"
#include "host/kernel/errors.h"
#include "host/kernel/thread.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// Keeps every line it is given.
class RecordingLogger : public LockedLogger {
public:
    std::vector<String> lines;
    // Receives the line after prefix and decorations have been added, so the tests compare exactly
    // what an output would get.
    void writeLine(const String& line) override { lines.push_back(line); }
};

uint32_t smallThreadId() {
    return 0x1F;
}
uint32_t wideThreadId() {
    return 0x12345;
}

// Replaces the global thread id source for one block, so that expected lines can hold a fixed id.
// The destructor puts the earlier source back even when a failed ASSERT leaves the test early.
class ThreadIdSourceScope {
public:
    explicit ThreadIdSourceScope(ThreadIdSource source)
        : previous_(std::exchange(logThreadIdSource, source)) {}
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
        // Thread ids are still switched on here, but without a source the decoration is left out
        // entirely, including its space.
        ThreadIdSourceScope ids(nullptr);
        logger->log(u"no source");
    }
    logger->setShowThreadId(false);
    logger->setShowElapsedTime(true);
    logger->log(u"timed");
    ASSERT_EQ(logger->lines.size(), 5u);
    EXPECT_EQ(logger->lines[0], u"app: plain");
    // The id is padded to four hex digits, so 0x1F becomes 001F. The wider 0x12345 in the next
    // line keeps all five digits.
    EXPECT_EQ(logger->lines[1], u"app: #001F small");
    EXPECT_EQ(logger->lines[2], u"app: #12345 wide");
    EXPECT_EQ(logger->lines[3], u"app: no source");
    const String& timed = logger->lines[4];
    ASSERT_EQ(timed.rfind(u"app: +", 0), 0u) << std::string(timed.begin(), timed.end());
    const std::size_t ms = timed.find(u"ms timed");
    ASSERT_NE(ms, String::npos);
    // "app: +" takes up indexes 0 to 5, so the digits start at 6 and run up to the "ms".
    for (std::size_t i = 6; i < ms; ++i) EXPECT_TRUE(timed[i] >= u'0' && timed[i] <= u'9');
}

TEST(Logger, ConvenienceTextsAsTable) {
    auto logger = makeRef<RecordingLogger>();
    // The point and box types are local to this test, so the logger can know them only by their
    // member names.
    struct Point {
        int32_t x, y;
    };
    struct Box {
        int32_t left, top, right, bottom;
    };
    logger->logInt(u"n=", -42, u";");
    logger->logInts(u"[", {}, u"]");
    logger->logInts(u"[", {7}, u"]");
    // Values are cut to signed 32 bits: 0x100000005 keeps its low half, 5, and 0xFFFFFFFF reads as
    // -1.
    logger->logInts(u"[", {1, int64_t{0x100000005}, 0xFFFFFFFF}, u"]");
    logger->logFloat(u"f=", 1.5, u"");
    logger->logFloat(u"f=", 2.0, u"");
    logger->logFloat(u"f=", -0.25, u"");
    logger->logFloats(u"", {0.5, 3.0}, u"!");
    logger->logBool(u"b=", true, u"");
    logger->logBool(u"b=", false, u"");
    logger->logPoint(u"p=", Point{3, -4}, u"");
    logger->logRect(u"r=", Box{1, 2, 3, 4}, u"");
    const std::vector<String> expected = {
        u"n=-42;",  u"[]",      u"[7]",    u"[1, 5, -1]", u"f=1.5",   u"f=2",
        u"f=-0.25", u"0.5, 3!", u"b=true", u"b=false",    u"p=3, -4", u"r=1, 2, 3, 4",
    };
    EXPECT_EQ(logger->lines, expected);
}

TEST(Logger, ElapsedTextCountsFromTheStopwatch) {
    auto logger = makeRef<RecordingLogger>();
    int32_t start = 0;
    // The call stores the start time in its argument and returns the same value. The elapsed
    // milliseconds vary from run to run, so only the text around them is checked.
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
    // The start banner writes five lines (an empty one, a rule, the program, the start time, a
    // rule), the end banner four, and the last call one.
    ASSERT_EQ(logger->lines.size(), 10u);
    EXPECT_EQ(logger->lines[0], u"");
    EXPECT_EQ(logger->lines[1], logger->lines[4]);
    EXPECT_NE(logger->lines[2].find(exePath), String::npos);
    EXPECT_EQ(logger->lines[6], logger->lines[8]);
    EXPECT_NE(logger->lines[1], logger->lines[6]);
    EXPECT_NE(logger->lines[7].find(u" ms"), String::npos);
    // The banners switch the decorations off while they write. The id on this line shows that the
    // earlier settings came back.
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
        // exchange returns the old value, so true means that another thread is still inside the
        // output. The yield below widens that window, which makes a missing lock more likely to
        // show.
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
    // Four threads with 500 lines each; a lost line would lower the count.
    EXPECT_EQ(lines, 2000);
    EXPECT_EQ(overlaps, 0);
}

TEST(LoggerHolder, SetLoggerSwapsAndNullLeavesAPlainLogger) {
    // Holds a reference of its own to the logger in use, so that it survives being replaced and
    // can be handed back at the end.
    Ref<Logger> saved = Ref<Logger>::share(currentLogger());
    auto* recording = new RecordingLogger;
    setLogger(recording);
    EXPECT_EQ(currentLogger(), recording);
    // Setting the logger that is already current must not release it, since its lines are read
    // just below.
    setLogger(recording);
    EXPECT_EQ(currentLogger(), recording);
    logText(u"through the hook");
    ASSERT_EQ(recording->lines.size(), 1u);
    EXPECT_EQ(recording->lines[0], u"through the hook");
    setLogger(nullptr);
    ASSERT_NE(currentLogger(), nullptr);
    // The swap may have destroyed the recording logger, so from here on its pointer is compared
    // but not followed.
    EXPECT_NE(currentLogger(), recording);
    logText(u"dropped by the plain logger");
    // detach gives up the reference without releasing it, and the holder takes it over.
    setLogger(saved.detach());
}

TEST(DebugOutput, SendsTheTextAndAnOptionalNumberAsOneEntryEach) {
    ::testing::internal::CaptureStderr();
    debugOutput(u"count ", 5);
    debugOutput(u"|plain");
    debugOutput(u"|\u00E9");
    auto logger = makeRef<DebugOutputLogger>();
    logger->log(u"|line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "count 5\n|plain\n|\xC3\xA9\n|line\n");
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
    // Fields are padded with zeros, the milliseconds to three digits, so 7 becomes 007.
    EXPECT_EQ(formatLogDateTime(t), u"2024-07-05 09:05:03.007");
    EXPECT_GE(msSinceLogStart(), 0);
}

// Reads in binary mode so that the byte order mark and line ends arrive unchanged. A file that
// cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Widens char by char without decoding UTF-8, which is right for ASCII paths only.
String wide(const std::string& text) {
    return String(text.begin(), text.end());
}

// A file logger points the leak report beside its file; each test puts it back.
class FileLogger : public ::testing::Test {
protected:
    void TearDown() override { leakReportFolder = saved_; }
    test::TempFolder folder;

private:
    // Taken when the fixture is built, before the test body can create a logger that changes the
    // folder.
    std::string saved_ = leakReportFolder;
};

TEST_F(FileLogger, NewFileStartsWithOneByteOrderMarkAndTakesUtf8Lines) {
    const std::string path = folder.file("run.log");
    {
        // The fixture has the same name as the class under test and hides it here, hence the zt::
        // in front. The flag false starts the file afresh, true appends. The block destroys the
        // logger before the file is read.
        auto logger = makeRef<zt::FileLogger>(wide(path), false);
        logger->log(u"first");
        logger->log(u"caf\u00E9");
    }
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the f of "first" is one.
    EXPECT_EQ(fileText(path), "\xEF\xBB\xBF"
                              "first\n"
                              "caf\xC3\xA9\n");
    {
        auto logger = makeRef<zt::FileLogger>(wide(path), true);
        logger->log(u"appended");
    }
    // Appending to a file that already has content adds no second mark.
    EXPECT_EQ(fileText(path), "\xEF\xBB\xBF"
                              "first\n"
                              "caf\xC3\xA9\n"
                              "appended\n");
    {
        auto logger = makeRef<zt::FileLogger>(wide(path), false);
        logger->log(u"fresh");
    }
    EXPECT_EQ(fileText(path), "\xEF\xBB\xBF"
                              "fresh\n");
    EXPECT_EQ(leakReportFolder, folder.path());
}

TEST_F(FileLogger, BannersAndDecoratedLinesInTheFile) {
    const std::string path = folder.file("run.log");
    {
        auto logger = makeRef<zt::FileLogger>(wide(path), false);
        logger->setShowThreadId(true);
        logger->setShowElapsedTime(true);
        logger->writeStartBanner();
        logger->log(u"work");
        logger->writeEndBanner();
    }
    // Skips the three bytes of the byte order mark, so that the first line compares as empty.
    std::istringstream lines(fileText(path).substr(3));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got[0], "");
    EXPECT_EQ(got[1], got[4]);
    EXPECT_EQ(got[2].find("Program: "), 0u);
    EXPECT_EQ(got[3].find("Started: "), 0u);
    // Banner lines carry no decoration; the line between them carries both.
    char id[16];
    std::snprintf(id, sizeof id, "#%04X ", host::GetCurrentThreadId());
    EXPECT_EQ(got[5].find(id), 0u) << got[5];
    const std::size_t plus = got[5].find(" +");
    ASSERT_NE(plus, std::string::npos);
    const std::size_t ms = got[5].find("ms work");
    ASSERT_NE(ms, std::string::npos);
    // The text found at plus is a space and a plus sign, so digits start at plus + 2. A larger ms
    // means there is at least one.
    EXPECT_GT(ms, plus + 2);
    EXPECT_EQ(got[6], "");
    EXPECT_EQ(got[7], got[9]);
    EXPECT_EQ(got[8].find("Ended: "), 0u);
}

TEST_F(FileLogger, OutputStreamNotOwnedOutlivesTheLogger) {
    Ref<MemoryStream> memory = MemoryStream::create();
    {
        auto logger = makeRef<zt::FileLogger>(wide(folder.file("x.log")), false);
        // The false leaves ownership with the test, so the stream can still be read after the
        // logger is gone.
        logger->setOutputStream(memory.get(), false);
        logger->log(u"kept");
    }
    // Three bytes of byte order mark, then "kept" and its line feed.
    EXPECT_EQ(memory->size(), 3 + 5);
}

// The file system in memory, with the executable and the state folder where the test says.
class FileLoggerOnMemory : public ::testing::Test {
protected:
    void SetUp() override {
        savedExePath_ = exePath;
        savedLeakFolder_ = leakReportFolder;
        // An unset variable leaves the saved text empty. TearDown then removes the variable, which
        // treats unset and set but empty alike.
        if (const char* state = std::getenv("XDG_STATE_HOME")) savedState_ = state;
        exePath = u"/opt/zoetrope/zoetrope";
        setenv("XDG_STATE_HOME", "/state", 1);
    }
    void TearDown() override {
        exePath = savedExePath_;
        leakReportFolder = savedLeakFolder_;
        if (savedState_.empty())
            unsetenv("XDG_STATE_HOME");
        else
            setenv("XDG_STATE_HOME", savedState_.c_str(), 1);
    }
    // A default file logger's one line lands in file, and the leak report is pointed at folder.
    void expectDefaultLogIn(const String& file, const std::string& folder) {
        {
            // The empty path makes the logger choose the place itself, from the executable path
            // and the state folder that SetUp has set.
            auto logger = makeRef<zt::FileLogger>(u"", false);
            logger->log(u"x");
        }
        EXPECT_EQ(files.content(file), Bytes({0xEF, 0xBB, 0xBF, 'x', '\n'}));
        EXPECT_EQ(leakReportFolder, folder);
    }
    test::MemoryFileSystem files;
    // Declared after files, so it is destroyed first and the file system outlives its
    // installation.
    test::MemoryFileSystem::Installation installed{files};

private:
    String savedExePath_;
    std::string savedLeakFolder_;
    std::string savedState_;
};

TEST_F(FileLoggerOnMemory, DefaultLogGoesBesideTheExecutable) {
    files.addFolder(u"/opt/zoetrope");
    expectDefaultLogIn(u"/opt/zoetrope/zoetrope.log", "/opt/zoetrope");
}

TEST_F(FileLoggerOnMemory, ExecutableFolderTakingNoFileSendsTheLogToTheStateFolder) {
    // The read-only log file makes the first choice unusable. The state folder comes next, with a
    // subfolder named after the program.
    files.addFile(u"/opt/zoetrope/zoetrope.log", {}, host::FILE_ATTRIBUTE_READONLY);
    files.addFolder(u"/state");
    expectDefaultLogIn(u"/state/zoetrope/zoetrope.log", "/state/zoetrope");
}

TEST_F(FileLoggerOnMemory, FileThatCannotBeOpenedLeavesAWorkingLoggerInMemory) {
    files.injectFailure(test::MemoryFileSystem::Operation::open, host::ERROR_ACCESS_DENIED);
    auto logger = makeRef<zt::FileLogger>(u"", false);
    logger->log(u"nowhere");
    ASSERT_NE(logger->outputStream(), nullptr);
    // The line is kept in a stream in memory: three bytes of mark plus "nowhere" and its line
    // feed, 8 bytes.
    EXPECT_EQ(logger->outputStream()->size(), 3 + 8);
    EXPECT_FALSE(files.exists(u"/opt/zoetrope/zoetrope.log"));
    EXPECT_EQ(files.openHandleCount(), 0u);
}

TEST_F(FileLoggerOnMemory, FullDiskAtTheProbeFallsBackAndLaterWriteErrorsReachTheCaller) {
    files.addFolder(u"/opt/zoetrope");
    files.setCapacity(0);
    {
        auto logger = makeRef<zt::FileLogger>(u"", false);
        // A file that opens but takes no bytes must be closed again before the logger falls back
        // to memory.
        EXPECT_EQ(files.openHandleCount(), 0u);
        logger->log(u"in memory");
    }
    // Eight bytes are enough for the logger to settle on the file, but not for the line below,
    // which needs 28 with its line feed. That late failure is thrown to the caller and does not
    // switch the logger to memory.
    files.setCapacity(8);
    auto logger = makeRef<zt::FileLogger>(u"", false);
    EXPECT_EQ(files.openHandleCount(), 1u);
    EXPECT_THROW(logger->log(u"a line longer than the disk"), StreamWriteError);
}

} // namespace
} // namespace zt
