/*
 * Decodes an MP3 stream block by block through libmpg123, which pulls its bytes from an
 * Mpg123StreamAdapter by two callbacks. Opening runs in a fixed order: adapter, handle, callbacks,
 * scan, output format, buffer; the later reads and seeks rely on what those steps stored. An
 * assertion caught inside a callback is raised again here, after the library call has returned.
 * The library itself is started and stopped once for the module, and each source copies the
 * outcome when it is constructed.
 */
#include "media/audio/mpg123/mpg123_source.h"

#include <mpg123.h>

#include <cmath>
#include <cstdio>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "host/kernel/thread.h"
#include "media/media_texts.h"

namespace zt {

namespace {

// Sources copy this in their constructor and do not look again, so startMpg123Module has to run
// before the first source is made.
bool libraryFailed = false;
bool libraryStarted = false;

// The plain error text needs only the code, so this also works when no handle could be made.
void logCode(const char16_t* text, int code) {
    currentLogger()->log(text + intToStr(code) + u" (" + utf8ToUtf16(mpg123_plain_strerror(code)) + u")");
}

// The reader callbacks in libmpg123's own types.
mpg123_ssize_t readCallback(void* adapter, void* buffer, size_t count) {
    return static_cast<mpg123_ssize_t>(static_cast<Mpg123StreamAdapter*>(adapter)->read(buffer, count));
}

off_t seekCallback(void* adapter, off_t offset, int whence) {
    return static_cast<off_t>(static_cast<Mpg123StreamAdapter*>(adapter)->lseek(offset, whence));
}

} // namespace

Mpg123Source::Mpg123Source()
    : libraryFailed_(libraryFailed) {}

void Mpg123Source::raiseAdapterFault() {
    if (adapter_) adapter_->raisePendingFault();
}

bool Mpg123Source::open(Stream* stream, const String& name) {
    currentLogger()->log(mediaTexts::logMp3Opening + name + mediaTexts::logMp3OnThread +
                         intToStr(static_cast<int32_t>(host::GetCurrentThreadId())));
    if (libraryFailed_) return false;
    int32_t openStart = 0;
    startStopwatch(openStart);
    close();
    // A source that did not open keeps nothing of it: no read or seek reaches libmpg123.
    if (!openHandle(stream)) {
        close();
        return false;
    }
    currentLogger()->logElapsed(mediaTexts::logMp3OpenTook, openStart, mediaTexts::logMilliseconds);
    return true;
}

bool Mpg123Source::openHandle(Stream* stream) {
    // The library gets a bare pointer to the adapter and no cleanup callback, so adapter_ must
    // keep it alive as long as the handle exists.
    adapter_ = makeRef<Mpg123StreamAdapter>(stream);
    int error = MPG123_OK;
    handle_ = mpg123_new(nullptr, &error);
    if (!handle_) {
        logCode(mediaTexts::logMp3NoHandle, error);
        return false;
    }
    if (const int r = mpg123_replace_reader_handle(handle_, readCallback, seekCallback, nullptr)) {
        logCode(mediaTexts::logMp3ReaderRefused, r);
        return false;
    }
    const int opened = mpg123_open_handle(handle_, adapter_.get());
    // Raised before the result is looked at: the library saw only a -1 from the callback, and its
    // own code would hide the real cause.
    raiseAdapterFault();
    if (opened != MPG123_OK) {
        logCode(mediaTexts::logMp3OpenFailed, opened);
        return false;
    }
    adapter_->enableCache();
    int32_t scanStart = 0;
    startStopwatch(scanStart);
    const int scanned = mpg123_scan(handle_);
    // Dropped before a pending fault is raised, so that an exception cannot leave the cache in
    // place for later reads.
    adapter_->dropCache();
    raiseAdapterFault();
    currentLogger()->logElapsed(mediaTexts::logMp3ScanTook, scanStart, mediaTexts::logMilliseconds);
    // A failed scan does not end the open; readFormat still asks for a length and refuses the
    // stream only when that is not positive.
    if (scanned != MPG123_OK) logCode(mediaTexts::logMp3ScanFailed, scanned);
    return readFormat() && allocBuffer();
}

bool Mpg123Source::readFormat() {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    const int got = mpg123_getformat(handle_, &rate, &channels, &encoding);
    raiseAdapterFault();
    if (got != MPG123_OK) {
        logCode(mediaTexts::logMp3NoFormat, got);
        return false;
    }
    // The stream's rate and channel count are the only output format; the samples stay 16-bit,
    // which is what the decoded buffer is said to hold.
    encoding = MPG123_ENC_SIGNED_16;
    // Clearing all output formats first leaves the one added next as the only choice, so the frame
    // size that read divides by stays true for the whole stream.
    int r = mpg123_format_none(handle_);
    if (r == MPG123_OK) r = mpg123_format(handle_, rate, channels, encoding);
    if (r != MPG123_OK) {
        logCode(mediaTexts::logMp3FormatRefused, r);
        return false;
    }
    mpg123_frameinfo frame{};
    r = mpg123_info(handle_, &frame);
    if (r != MPG123_OK) {
        logCode(mediaTexts::logMp3NoFrameInfo, r);
        return false;
    }
    sampleRate_ = static_cast<int32_t>(rate);
    channels_ = channels;
    encoding_ = encoding;
    bitrate_ = frame.bitrate;
    bytesPerSample_ = 2;
    length_ = mpg123_length(handle_);
    raiseAdapterFault();
    if (length_ <= 0 || sampleRate_ <= 0) {
        currentLogger()->log(mediaTexts::logMp3NoLength);
        return false;
    }
    // Multiplied in double before dividing: 1000000 samples at 44100 Hz give 22675.7, stored as
    // 22676 ms.
    durationMs_ = std::nearbyint(static_cast<double>(length_) * 1000 / sampleRate_);
    return true;
}

bool Mpg123Source::allocBuffer() {
    outputBlock_ = static_cast<int64_t>(mpg123_outblock(handle_));
    if (outputBlock_ <= 0) {
        currentLogger()->log(mediaTexts::logMp3NoOutputBlock);
        return false;
    }
    // Rounded up to whole 32-bit words: a block of 4608 bytes takes 1152 words, one of 4609 bytes
    // takes 1153.
    buffer_.assign(static_cast<std::size_t>((outputBlock_ + 3) / 4), 0);
    return true;
}

bool Mpg123Source::read() {
    if (libraryFailed_ || !handle_) return false;
    size_t done = 0;
    const int r = mpg123_read(handle_, buffer_.data(), static_cast<size_t>(outputBlock_), &done);
    raiseAdapterFault();
    // Stored before the result is checked, because the call that reports the end may also deliver
    // the last bytes.
    decodedBytes_ = done;
    if (r == MPG123_DONE) ended_ = true;
    if (r != MPG123_OK && r != MPG123_DONE) {
        logCode(mediaTexts::logMp3ReadFailed, r);
        return false;
    }
    // Bytes become samples of each channel: 4608 bytes of 16-bit stereo advance the position by
    // 4608 / 4 = 1152.
    samplePosition_ += static_cast<int64_t>(done / static_cast<uint64_t>(channels_ * bytesPerSample_));
    return true;
}

bool Mpg123Source::seekSamples(int64_t n) {
    if (!handle_) return false;
    const off_t reached = mpg123_seek(handle_, static_cast<off_t>(n), SEEK_SET);
    raiseAdapterFault();
    if (reached < 0) {
        logCode(mediaTexts::logMp3SeekFailed, static_cast<int>(reached));
        return false;
    }
    samplePosition_ = n;
    // A seek after the end makes the source readable again. The buffer and decodedBytes() still
    // describe the old block until the next read.
    ended_ = false;
    return true;
}

bool Mpg123Source::seekMs(double ms) {
    // At 44100 Hz, 1500 ms is sample 66150.
    return seekSamples(static_cast<int64_t>(std::nearbyint(sampleRate_ * ms / 1000)));
}

// May be called repeatedly. Format, length and duration keep their last values; only the playing
// state is reset.
void Mpg123Source::close() {
    ended_ = false;
    samplePosition_ = 0;
    decodedBytes_ = 0;
    if (handle_) {
        if (const int r = mpg123_close(handle_)) logCode(mediaTexts::logMp3CloseFailed, r);
        // The handle goes before the adapter, whose address it holds, and it is deleted even when
        // closing reports an error.
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
    adapter_.reset();
}

void Mpg123Source::teardown() {
    close();
    RefCountedObject::teardown();
}

void startMpg123Module() {
    const int r = mpg123_init();
    libraryFailed = r != MPG123_OK;
    libraryStarted = !libraryFailed;
    if (libraryFailed) logCode(mediaTexts::logMp3LibraryFailed, r);
}

void stopMpg123Module() {
    // Only a successful mpg123_init is paired with mpg123_exit, and a second stop does nothing.
    if (libraryStarted) mpg123_exit();
    libraryStarted = false;
}

} // namespace zt
