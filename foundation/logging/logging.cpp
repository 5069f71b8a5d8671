/*
 * Carries log lines from typed helpers to a file, the debugger or nowhere. The helpers turn their
 * values into text and call log, which adds prefix and decorations and passes the line to
 * lineOutput_, initially a call to writeLine. The module owns one active logger and the start time
 * and tick that banners and elapsed times refer to. startLoggingModule must run before these mean
 * anything; from then on logText reaches the active logger through the hook, until
 * stopLoggingModule frees it.
 */
#include "foundation/logging/logging.h"

#include <string>
#include <utility>

#include "foundation/core/leak_report.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/files/state_folder.h"
#include "foundation/fixed_texts.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "host/kernel/debug_output.h"
#include "host/kernel/thread.h"

namespace zt {

ThreadIdSource logThreadIdSource = nullptr;
LogTextHook logTextHook = nullptr;

namespace {

// Owned here: setLogger takes over the logger it is given and frees the one before.
Logger* activeLogger = nullptr;
SystemTime logStartTime{};
int64_t logStartTick = 0;

String decimal(int64_t value) {
    return utf8ToUtf16(std::to_string(value));
}

String joined(const String& prefix, const std::vector<String>& items, const String& suffix) {
    String text = prefix;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += texts::logListSeparator;
        text += items[i];
    }
    return text + suffix;
}

} // namespace

// The lambda holds this, so a copied logger would still write through the original.
Logger::Logger()
    : lineOutput_([this](const String& line) { writeLine(line); }) {}

void Logger::writeLine(const String&) {}

void Logger::log(const String& text) {
    if (!decorations_.threadId && !decorations_.elapsedTime) {
        lineOutput_(prefix_ + text);
        return;
    }
    // Thread 0x1A2C at 15 ms gives "#1A2C +15ms " between prefix and text. The thread part is left
    // out while logThreadIdSource is null.
    String decoration;
    if (decorations_.threadId && logThreadIdSource)
        decoration += texts::logThreadIdOpen + intToHex(logThreadIdSource(), 4) + texts::logDateTimeSeparator;
    if (decorations_.elapsedTime)
        decoration += texts::logElapsedOpen + decimal(msSinceLogStart()) + texts::logElapsedClose;
    lineOutput_(prefix_ + decoration + text);
}

void Logger::logInt(const String& prefix, int32_t value, const String& suffix) {
    log(prefix + decimal(value) + suffix);
}

void Logger::logFloat(const String& prefix, double value, const String& suffix) {
    log(prefix + floatToStr(value, 16) + suffix);
}

void Logger::logFloats(const String& prefix, const std::vector<double>& values, const String& suffix) {
    std::vector<String> items;
    for (double v : values) items.push_back(floatToStr(v, 16));
    log(joined(prefix, items, suffix));
}

void Logger::logBool(const String& prefix, bool value, const String& suffix) {
    log(prefix + (value ? texts::logTrue : texts::logFalse) + suffix);
}

void Logger::logInts(const String& prefix, const std::vector<int64_t>& values, const String& suffix) {
    std::vector<String> items;
    // Logs the low 32 bits as a signed number: 4294967295 appears as -1.
    for (int64_t v : values) items.push_back(decimal(static_cast<int32_t>(static_cast<uint32_t>(v))));
    log(joined(prefix, items, suffix));
}

void Logger::logElapsed(const String& prefix, int32_t start, const String& suffix) {
    // Unsigned subtraction survives the 32-bit tick wrapping: from 0xFFFFFFF0 to 0x10 gives 32.
    // start should come from startStopwatch, which cuts the tick the same way.
    log(prefix + decimal(static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()) - static_cast<uint32_t>(start))) +
        suffix);
}

void Logger::writeBanner(std::initializer_list<String> lines) {
    // Puts the decorations back even when a log call throws.
    struct Restore {
        Logger& logger;
        Decorations saved;
        ~Restore() { logger.decorations_ = saved; }
    } restore{*this, decorations_};
    decorations_ = {texts::logBannerThreadId, texts::logBannerElapsedTime};
    for (const String& line : lines) log(line);
}

void Logger::writeStartBanner() {
    writeBanner({String(), texts::logStartSeparator, texts::logProgramText + exePath,
                 texts::logStartedText + formatLogDateTime(logStartTime), texts::logStartSeparator});
}

void Logger::writeEndBanner() {
    writeBanner({String(), texts::logEndSeparator,
                 texts::logEndedText + currentDateTimeText() + texts::logAfterText + decimal(msSinceLogStart()) +
                     texts::logMillisecondsText,
                 texts::logEndSeparator});
}

LockedLogger::LockedLogger()
    : section_(new CriticalSection) {}

void LockedLogger::log(const String& text) {
    // Held through decoration and output, so threads logging here write one line at a time.
    CriticalSectionGuard guard(*section_);
    Logger::log(text);
}

void LockedLogger::teardown() {
    // No log call may follow, since log dereferences section_.
    RefCountedObject::free(std::exchange(section_, nullptr));
    Logger::teardown();
}

FileLogger::FileLogger(const String& fileName, bool append) {
    String name = fileName.empty() ? defaultLogFilePath() : fileName;
    Stream* stream = openLogFileStream(name, append);
    // The state folder is tried only for the default name; a given name that cannot be opened goes
    // straight to the memory stream.
    if (!stream && fileName.empty()) {
        name = stateLogFilePath();
        if (forceDirectories(extractFilePath(name, false))) stream = openLogFileStream(name, append);
    }
    if (stream)
        leakReportFolder = utf16ToUtf8(extractFilePath(name, false));
    else
        stream = MemoryStream::create().detach();
    setOutputStream(stream, true);
}

void FileLogger::writeLine(const String& line) {
    if (!stream_) return;
    // An appended file that already has content gets no second mark.
    if (stream_->size() == 0) stream_->writeAnsiText(texts::utf8ByteOrderMark);
    stream_->writeAnsiText(utf16ToUtf8(line) + texts::logLineEnd);
}

void FileLogger::setOutputStream(Stream* stream, bool owned) {
    // Setting the current stream again changes just its ownership; releasing it first would leave
    // stream_ pointing at a freed object.
    if (stream != stream_) releaseOutput();
    stream_ = stream;
    owned_ = owned;
}

void FileLogger::releaseOutput() {
    if (owned_) RefCountedObject::free(stream_);
    stream_ = nullptr;
}

void FileLogger::teardown() {
    releaseOutput();
    LockedLogger::teardown();
}

String defaultLogFilePath() {
    return changeFileExt(exePath, texts::logFileExtension);
}

String stateLogFilePath() {
    return joinPath(utf8ToUtf16(stateFolder()), extractFileName(defaultLogFilePath()));
}

Stream* openLogFileStream(const String& name, bool append) {
    Ref<FileStream> stream = FileStream::create();
    try {
        stream->open(name, host::GENERIC_READ | host::GENERIC_WRITE, host::FILE_SHARE_READ,
                     append ? host::OPEN_ALWAYS : host::CREATE_ALWAYS);
        if (append) stream->seek(stream->size());
        // A file can open for writing and still refuse bytes (a full disk): probe with one.
        const int64_t position = stream->position();
        // The probe byte is cut off again: a 100-byte log grows to 101 and returns to 100. Left in
        // place, it would also keep a new file from getting its byte order mark, which needs size
        // 0.
        stream->writeByte(0x20);
        stream->seek(position);
        stream->setSize(position);
    } catch (...) {
        return nullptr;
    }
    return stream.detach();
}

void DebugOutputLogger::writeLine(const String& line) {
    debugOutput(line);
}

void debugOutput(const String& text, int32_t value) {
    // The marker value means no number was given, so that one number cannot be shown.
    const String full = value == debugOutputNoValue ? text : text + decimal(value);
    host::OutputDebugStringW(full.c_str());
}

Logger* currentLogger() {
    return activeLogger;
}

void setLogger(Logger* logger) {
    // Without this return, the logger being set would be freed as its own predecessor.
    if (logger && logger == activeLogger) return;
    // Null installs a plain Logger, whose writeLine discards the lines.
    if (!logger) logger = new Logger;
    RefCountedObject::free(std::exchange(activeLogger, logger));
}

void installDefaultLogger() {
    setLogger(new Logger);
}

void logToActiveLogger(const String& text) {
    if (activeLogger) activeLogger->log(text);
}

void logText(const String& text) {
    if (logTextHook) logTextHook(text);
}

int32_t startStopwatch(int32_t& variable) {
    variable = static_cast<int32_t>(static_cast<uint32_t>(tickCountMs()));
    return variable;
}

String formatLogDateTime(const SystemTime& time) {
    return formatDate(time, texts::logDatePattern) + texts::logDateTimeSeparator +
           formatTime(time, texts::logTimeFields);
}

String currentDateTimeText() {
    SystemTime now{};
    getLocalTime(now);
    return formatLogDateTime(now);
}

int32_t msSinceLogStart() {
    return static_cast<int32_t>(tickCountMs() - logStartTick);
}

void startLoggingModule() {
    // Start time and tick come before the logger, so its first line can already show elapsed time;
    // the hook comes last, when a logger is there to receive text.
    getLocalTime(logStartTime);
    logStartTick = tickCountMs();
    installDefaultLogger();
    logThreadIdSource = host::GetCurrentThreadId;
    logTextHook = logToActiveLogger;
}

void stopLoggingModule() {
    // The hook stays set; later texts are dropped by the null test in logToActiveLogger.
    RefCountedObject::free(std::exchange(activeLogger, nullptr));
}

} // namespace zt
