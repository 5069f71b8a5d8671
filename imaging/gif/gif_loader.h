#pragma once
// The GIF loader: GIF files as image sources. Two registrations deliver the first frame; the third
// composes every frame of an animation side by side into one strip, one slot of the logical
// screen size per frame, and attaches the frame timing as a GifAnimationInfo.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/streams/stream.h"
#include "foundation/text/utf8_text.h"
#include "imaging/gif/gif_decoder.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

// One frame of a strip as the decoder stood after reading it.
class GifFrameRecord : public RefCountedObject {
public:
    static Ref<GifFrameRecord> create(const GifDecoder& decoder, Ref<Bitmap> picture);

    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t descriptorFlags = 0;
    uint8_t blockSize = 0;
    uint8_t graphicControlFlags = 0;
    uint16_t delay = 0;
    uint8_t transparentIndex = 0;
    uint8_t terminator = 0;
    // The part of the frame inside its slot, held until the slot is composed; null when the
    // frame lies outside the slot.
    Ref<Bitmap> picture;

    int32_t disposalMethod() const { return graphicControlFlags >> 2 & 7; }

protected:
    void teardown() override;

private:
    GifFrameRecord() = default;
};

// The timing of a composed strip, attached to its image source.
class GifAnimationInfo : public RefCountedObject {
public:
    static Ref<GifAnimationInfo> create() { return Ref<GifAnimationInfo>::adopt(new GifAnimationInfo); }

    int32_t columnCount = 0;
    int32_t frameCount = 0;
    int32_t rowCount = 1;
    // Each frame's slot: the logical screen size.
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    // Milliseconds; a sum beyond the 32-bit range stays at its largest value.
    int32_t totalDuration = 0;
    int32_t averageDelay = 0;
    // Each frame's delay in milliseconds as decimal text, in frame order, separated.
    Utf8Text delays;
    int32_t loopCount = 1;

private:
    GifAnimationInfo() = default;
};

// Largest number of pixels a composed strip may hold.
constexpr int64_t maxGifStripPixels = 52428800;

// The current frame's delay in milliseconds; a delay of 0 counts as 50 ms.
int32_t gifFrameDelay(const GifDecoder& decoder);

// The GIF loader: null when the stream is not a GIF file (its position unchanged). composeAll makes
// the strip of an animation; a still file, or composeAll false, gives the first frame alone.
Ref<ImageSource> loadGifImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup,
                              bool composeAll);
// The loader entry points: the first frame (two registrations) and the strip of all frames.
Ref<ImageSource> loadGifFirstFrame(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
Ref<ImageSource> loadGifFirstFrameAlias(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);
Ref<ImageSource> loadGifStrip(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);

void registerGifLoaders();

} // namespace zt
