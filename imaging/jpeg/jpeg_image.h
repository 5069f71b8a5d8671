#pragma once
// JpegImage: a JPEG file held in memory with its header read, decoded through libjpeg on demand
// at full size or directly at 1/2, 1/4 or 1/8 scale, with the settings that steer libjpeg.
#include <cstdint>
#include <string>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/errors.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/pictures/dib_section.h"

namespace zt {

struct JpegSettings {
    // Kept for writers; reading ignores it.
    uint8_t quality = 0;
    uint8_t greyscale = 0;
    // 0 = libjpeg's fast decoding, otherwise its defaults.
    uint8_t performance = 0;
    // 0 = 24-bit output, 1 = 8-bit quantised output.
    uint8_t pixelFormat = 0;
    // Progressive files decode through one output pass per scan.
    uint8_t progressiveDisplay = 0;
    // Set from the file: it has several scans.
    uint8_t progressive = 0;
    // Output is 1/2^scale of the full size, 0 ... 3.
    uint8_t scale = 0;
    uint8_t smoothing = 0;
};
static_assert(sizeof(JpegSettings) == 8);

// Copied into every new JpegImage.
extern JpegSettings jpegDefaultSettings;

// The file's bytes and what the header said.
class JpegData : public RefCountedObject {
public:
    struct Buffer {
        Bytes bytes;
        // Where libjpeg reads next.
        std::size_t position = 0;
    };
    static Ref<JpegData> create() { return Ref<JpegData>::adopt(new JpegData); }

    Buffer buffer;
    int32_t height = 0;
    int32_t width = 0;
    bool greyscaleFile = false;
    // The file holds CMYK, or YCCK that libjpeg turns into CMYK: it decodes to colour only.
    bool cmykFile = false;

private:
    JpegData() = default;
};

class JpegImage : public RefCountedObject {
public:
    enum ProgressStage : int32_t { progressStarting = 0, progressRunning = 1, progressEnding = 2 };
    struct ProgressCallback {
        void (*function)(void* context, int32_t stage, int32_t percent, bool redraw, const Rect& rect) = nullptr;
        void* context = nullptr;
    };

    static Ref<JpegImage> create();

    // Copies min(limit, bytes left in the stream) bytes and reads the JPEG header from them; an
    // empty stream gives size 0 x 0. libjpeg errors raise JpegError.
    void readHeader(Stream& stream, int64_t limit);
    ImageSize size() const { return {data_->width, data_->height}; }
    // The picture at 1/2^scale of the full size, 8 or 24 bits per pixel, or null when libjpeg
    // cannot decode the data. An 8-bit picture's colours are in palette().
    Ref<DibImage> decode(int32_t scale);
    void progress(int32_t stage, int32_t percent, bool redraw, const Rect& rect);
    // CMYK files decode to 24-bit colour whatever the settings ask: libjpeg neither greys nor
    // quantises them, and their colours are worked out here.
    bool greyOutput() const { return !data_->cmykFile && (settings_.greyscale || data_->greyscaleFile); }
    // Decodes give 8-bit pictures: quantised colour or grey.
    bool eightBitOutput() const { return !data_->cmykFile && (settings_.pixelFormat == 1 || greyOutput()); }

    JpegData* data() const { return data_.get(); }
    JpegSettings& settings() { return settings_; }
    // Blue, green, red per entry.
    const uint8_t (*palette() const)[3] { return palette_; }
    int32_t paletteCount() const { return paletteCount_; }
    void setProgressCallback(ProgressCallback callback) { progressCallback_ = callback; }

protected:
    void teardown() override;

private:
    friend struct JpegDecoder;
    JpegImage() = default;
    // decode at the scale of the settings; libjpeg's failures raise JpegError.
    Ref<DibImage> decodeScaled();

    Ref<JpegData> data_;
    uint8_t palette_[256][3] = {};
    int32_t paletteCount_ = 0;
    ProgressCallback progressCallback_;
    JpegSettings settings_;
};

// What a libjpeg error raises: JPEG data that libjpeg cannot decode, with libjpeg's message code.
class JpegError : public DecodeError {
public:
    using DecodeError::DecodeError;
};

// The message a libjpeg error raises: code in the text's placeholder, or after the separator.
std::string jpegErrorMessage(const std::string& text, int32_t code);

} // namespace zt
