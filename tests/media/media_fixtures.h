#pragma once
// What the media tests share: the committed clips, a sandbox in which the FFmpeg layer's
// process-wide state may be changed, a stream that raises, a log recorder and a decoder for one
// stream.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/core/ref.h"
#include "foundation/logging/logging.h"
#include "foundation/streams/resource_stream.h"
#include "host/kernel/shared_libraries.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/ffmpeg_library_set.h"
#include "media/ffmpeg/media_availability.h"

namespace zt::test {

// A clip of tests/media/fixtures, embedded under its file name.
inline Ref<Stream> openClip(const String& name) {
    Ref<Stream> stream = openResourceStream(name, 10);
    EXPECT_TRUE(stream) << "missing clip";
    return stream;
}

// Gives a test a fresh library set, an empty entry table, an unchecked availability and the
// loader it names, and puts back the entry table and all the rest when it ends.
class FFmpegSandbox {
public:
    explicit FFmpegSandbox(host::LibraryLoader* loader)
        : entries_(std::exchange(ffmpegEntryTable, {}))
        , libraries_(std::exchange(ffmpegLibraries, FFmpegLibrarySet::create().detach()))
        , availability_(std::exchange(mediaAvailability, {}))
        , folder_(mediaDataFolder)
        , loader_(host::setLibraryLoader(loader)) {}
    ~FFmpegSandbox() {
        host::setLibraryLoader(loader_);
        RefCountedObject::free(std::exchange(ffmpegLibraries, libraries_));
        mediaAvailability = availability_;
        mediaDataFolder = folder_;
        ffmpegEntryTable = entries_;
    }
    FFmpegSandbox(const FFmpegSandbox&) = delete;
    FFmpegSandbox& operator=(const FFmpegSandbox&) = delete;

private:
    FFmpegEntryTable entries_;
    FFmpegLibrarySet* libraries_;
    MediaAvailability availability_;
    String folder_;
    host::LibraryLoader* loader_;
};

// Keeps the entry table as the system's libraries fill it, so that a test may put fakes into
// its slots.
class EntryTableScope {
public:
    EntryTableScope()
        : saved_((isMediaAvailable(), ffmpegEntryTable)) {}
    ~EntryTableScope() { ffmpegEntryTable = saved_; }

private:
    FFmpegEntryTable saved_;
};

// A stream whose reads and seeks raise: a read error, or a broken contract of ours.
class RaisingStream : public Stream {
public:
    explicit RaisingStream(bool assertion)
        : assertion_(assertion) {}
    int64_t position() override { return 0; }
    void seek(int64_t) override { raise(); }
    // Unknown, as for a decompressing stream.
    int64_t size() override { return -1; }
    void setSize(int64_t) override {}

protected:
    int32_t readBytes(uint8_t*, int32_t, int32_t) override { raise(); }
    int32_t writeBytes(const uint8_t*, int32_t, int32_t) override { return 0; }

private:
    [[noreturn]] void raise() {
        if (assertion_) ZT_FAIL("broken contract in a stream");
        raiseLibraryError<StreamReadError>();
    }
    bool assertion_;
};

class RecordingLogger : public LockedLogger {
public:
    std::vector<String> lines;
    void writeLine(const String& line) override { lines.push_back(line); }
};

// Records the log while it lives.
class LogRecorder {
public:
    LogRecorder()
        : logger_(new RecordingLogger) {
        setLogger(logger_);
    }
    ~LogRecorder() { setLogger(nullptr); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
    // Whether a line holds the fragment.
    bool logged(const String& fragment) const {
        for (const String& line : logger_->lines)
            if (line.find(fragment) != String::npos) return true;
        return false;
    }
    const std::vector<String>& lines() const { return logger_->lines; }

private:
    RecordingLogger* logger_;
};

// An opened decoder of one stream, made the way the media decoders make theirs.
class StreamDecoder {
public:
    StreamDecoder(AVFormatContext* format, int32_t index) {
        const FFmpegEntryTable& ff = ffmpegEntryTable;
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = ff.avcodec_find_decoder(parameters->codec_id);
        context_ = ff.avcodec_alloc_context3(codec);
        EXPECT_GE(ff.avcodec_parameters_to_context(context_, parameters), 0);
        EXPECT_GE(ff.avcodec_open2(context_, codec, nullptr), 0);
    }
    ~StreamDecoder() { ffmpegEntryTable.avcodec_free_context(&context_); }
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;
    AVCodecContext* context() const { return context_; }

private:
    AVCodecContext* context_ = nullptr;
};

} // namespace zt::test
