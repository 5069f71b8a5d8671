#pragma once
// The process-wide log sink. Every module passes texts to the current Logger, which turns each
// into one line (prefix, optional thread id and elapsed-time decorations, text) and hands it to
// its line output: the plain Logger discards lines, DebugOutputLogger sends them to the debugger
// output, FileLogger writes them as UTF-8 into the log file. There are no log levels.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/clock.h"
#include "foundation/threads/sync.h"

namespace zt {

class Logger : public RefCountedObject {
public:
    using LineOutput = std::function<void(const String& line)>;
    // The decorations of a line, saved and restored together by the banners.
    struct Decorations {
        bool threadId = false;
        bool elapsedTime = false;
    };

    // The line output starts as the logger's own writeLine.
    Logger();

    // The plain logger's output: lines are accepted and dropped.
    virtual void writeLine(const String& line);
    // Builds the line and passes it to the line output.
    virtual void log(const String& text);

    void logInt(const String& prefix, int32_t value, const String& suffix);
    void logFloat(const String& prefix, double value, const String& suffix);
    void logFloats(const String& prefix, const std::vector<double>& values, const String& suffix);
    void logBool(const String& prefix, bool value, const String& suffix);
    // Each slot's low 32 bits, as a signed decimal.
    void logInts(const String& prefix, const std::vector<int64_t>& values, const String& suffix);
    template <typename Point> void logPoint(const String& prefix, const Point& point, const String& suffix) {
        logInts(prefix, {point.x, point.y}, suffix);
    }
    template <typename Rect> void logRect(const String& prefix, const Rect& rect, const String& suffix) {
        logInts(prefix, {rect.left, rect.top, rect.right, rect.bottom}, suffix);
    }
    // The milliseconds since start (a startStopwatch value).
    void logElapsed(const String& prefix, int32_t start, const String& suffix);

    void writeStartBanner();
    void writeEndBanner();

    void setLineOutput(LineOutput output) { lineOutput_ = std::move(output); }
    const String& prefix() const { return prefix_; }
    void setPrefix(const String& prefix) { prefix_ = prefix; }
    Decorations decorations() const { return decorations_; }
    void setDecorations(Decorations decorations) { decorations_ = decorations; }
    void setShowThreadId(bool show) { decorations_.threadId = show; }
    void setShowElapsedTime(bool show) { decorations_.elapsedTime = show; }

private:
    // Logs the texts with the banner decorations, restoring the caller's afterwards.
    void writeBanner(std::initializer_list<String> lines);

    LineOutput lineOutput_;
    String prefix_;
    Decorations decorations_;
};

// Serialises whole log calls, so that lines of different threads never interleave.
class LockedLogger : public Logger {
public:
    LockedLogger();
    void log(const String& text) override;

protected:
    void teardown() override;

private:
    CriticalSection* section_ = nullptr;
};

class Stream;

// Writes each line at once as UTF-8 into its stream, the file starting with a byte-order mark.
class FileLogger : public LockedLogger {
public:
    // An empty name is the default log file, put in the state folder when the executable's
    // folder takes no file. A file that cannot be opened leaves the lines in memory.
    FileLogger(const String& fileName, bool append);
    void writeLine(const String& line) override;
    // Releases the current stream first when the new one differs.
    void setOutputStream(Stream* stream, bool owned);
    // Frees the stream when owned, then forgets it.
    virtual void releaseOutput();
    Stream* outputStream() const { return stream_; }

protected:
    void teardown() override;

private:
    Stream* stream_ = nullptr;
    bool owned_ = false;
};

// The executable's path with the log's extension.
String defaultLogFilePath();
// The log file in the state folder, for when the executable's folder takes no file.
String stateLogFilePath();
// A file stream open for reading and writing (sharing reading) at the end of the file with
// append, else on an emptied file, after a write probe; null when the file takes no write.
Stream* openLogFileStream(const String& name, bool append);

class DebugOutputLogger : public Logger {
public:
    void writeLine(const String& line) override;
};

// No number: debugOutput sends the text alone.
constexpr int32_t debugOutputNoValue = static_cast<int32_t>(0x80000000);
// Sends the text, followed by the value in decimal unless it is debugOutputNoValue, to the
// debugger output; no line end is added.
void debugOutput(const String& text, int32_t value = debugOutputNoValue);

Logger* currentLogger();
// A new logger frees the previous one; null installs a plain Logger.
void setLogger(Logger* logger);
void installDefaultLogger();
void logToActiveLogger(const String& text);

// The calling thread's id, for the thread-id decoration.
using ThreadIdSource = uint32_t (*)();
extern ThreadIdSource logThreadIdSource;

// For code that logs without depending on the logger: the logging module points it at the
// current logger; null before that.
using LogTextHook = void (*)(const String& text);
extern LogTextHook logTextHook;
// Passes the text to logTextHook when one is set.
void logText(const String& text);

// Stores the clock's low 32 bits in the variable and returns them.
int32_t startStopwatch(int32_t& variable);
String formatLogDateTime(const SystemTime& time);
String currentDateTimeText();
int32_t msSinceLogStart();

void startLoggingModule();
void stopLoggingModule();

} // namespace zt
