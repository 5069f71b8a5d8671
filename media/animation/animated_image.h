#pragma once
// AnimatedImage: the media object of animated GIF files. Opening scans the file once, keeping for
// every frame its rectangle, timing, disposal and the stream position it is read again from,
// but only the first frame's picture. Frames are composed on demand into pictures of the logical
// screen's size under the GIF disposal rules: from the previous frame when playback moves on by
// one, from the nearest checkpoint (every tenth frame keeps its picture once made) when it
// jumps. Every rectangle from the file is cut to the screen before anything is drawn or cleared.
#include <cstdint>
#include <vector>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/gif/gif_decoder.h"
#include "imaging/pictures/bitmap.h"
#include "media/core/media_object.h"

namespace zt {

// One image of the file.
class AnimationFrame : public RefCountedObject {
public:
    static Ref<AnimationFrame> create() { return Ref<AnimationFrame>::adopt(new AnimationFrame); }

    // The composed picture of the screen's size: frame 0's from the opening, a checkpoint's once
    // made. Composed pictures are never changed afterwards, so they are shared.
    Ref<Bitmap> picture;
    // With a picture of a frame whose disposal restores what was there before: that picture.
    Ref<Bitmap> under;
    // The rectangle of the image descriptor, as the file gives it.
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t descriptorFlags = 0;
    uint8_t controlFlags = 0;
    // Hundredths of a second.
    uint16_t delay = 0;
    uint8_t transparentIndex = 0;
    bool checkpoint = false;
    // The disposal and rectangle of the frame before; -1 and the empty rectangle for frame 0.
    int32_t previousDisposal = -1;
    Rect previousRect;
    // The position after the frame's data: the next frame is read from here.
    int64_t streamPosition = 0;

    int32_t disposal() const { return controlFlags >> 2 & 7; }
    // Milliseconds; a delay of 0 lasts as long as the GIF loader's.
    int32_t displayTime() const;

protected:
    void teardown() override;

private:
    AnimationFrame() = default;
};

class AnimatedImage : public MediaObject {
public:
    // opened() tells whether the stream starts with a GIF header; an owned stream is released
    // with the object.
    static Ref<AnimatedImage> create(Stream* stream, bool ownsStream, const String& name);
    // Reads the first frame and the frame table; false when the screen is no picture or the first
    // image does not decode.
    bool loadFrames();

    bool seekToFrame(int32_t index) override;
    // Into the surface's 32-bit plane.
    bool readFramePlanes(MediaSurface* surface) override;
    bool readFrameBitmap(RowImage* bitmap) override;

    bool opened() const { return opened_; }
    int32_t frameCount() const { return static_cast<int32_t>(frames_.size()); }
    const AnimationFrame& frame(int32_t index) const { return *frames_[static_cast<std::size_t>(index)]; }
    int32_t lastComposed() const { return lastComposed_; }
    // Frame images read from the file since the opening.
    int32_t imageReads() const { return imageReads_; }
    // The frame shown at a time from the animation's start, in ms: the last frame from the end of
    // one pass on.
    int32_t frameIndexAt(double timeMs) const;
    // The frame of the current step: its time within the passes the file asks for.
    int32_t currentFrameIndex() const;

protected:
    void teardown() override;

private:
    AnimatedImage() = default;
    bool renderFrame(RowImage& target, int32_t index);
    // Frame index composed from frame index - 1's picture and what that one was drawn over.
    bool composeNext(int32_t index, Ref<Bitmap>& picture, Ref<Bitmap>& under);
    // Frame index's image on a transparent picture of the screen's size; null when it cannot be read.
    Ref<Bitmap> readImage(int32_t index);
    Ref<Bitmap> blankPicture() const;

    Stream* stream_ = nullptr;
    bool ownsStream_ = false;
    Ref<GifDecoder> decoder_;
    bool opened_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t loopCount_ = 1;
    // One pass in ms, summed wide.
    int64_t loopTotal_ = 0;
    std::vector<Ref<AnimationFrame>> frames_;
    // The picture of frame lastComposed_, and (when that frame's disposal restores) what it was
    // drawn over.
    Ref<Bitmap> canvas_;
    Ref<Bitmap> canvasUnder_;
    int32_t lastComposed_ = 0;
    String name_;
    int32_t currentFrame_ = 0;
    int32_t imageReads_ = 0;
};

// The media factory of animated pictures: GIF names are opened here (null when the file is no
// GIF or its first image does not decode), every other name goes to the factory before it.
Ref<MediaObject> createAnimatedImage(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                     bool threadsWanted);
// The name filter: GIF names, and what the filter before it accepts (everything without one).
bool acceptAnimatedImageName(const String& name);

// Puts the factory and the filter in front of the installed ones, and puts those back.
void startAnimatedImageModule();
void stopAnimatedImageModule();

} // namespace zt
