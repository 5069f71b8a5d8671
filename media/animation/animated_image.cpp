/*
 * Plays animated GIF images as a media source: a frame number becomes a time, the time picks a
 * frame of the file, and that frame is composed into a full picture of the screen's size. Loading
 * decodes frame 0 and scans the file for a table of positions, delays and disposals; later images
 * are decoded when asked for. The last composed picture stays as a canvas and some frames keep
 * theirs as checkpoints, which shortens the work of steps and jumps. The module puts itself in
 * front of the media factory and name filter already set.
 */
#include "media/animation/animated_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/drawing_constants.h"
#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/picture_limits.h"
#include "imaging/pictures/pixel_format.h"
#include "media/core/media_loading.h"
#include "media/media_texts.h"

namespace zt {

namespace {

namespace t = mediaTexts;

// GIF disposal methods, applied before the next frame is drawn: 2 clears the frame's rectangle, 3
// brings back the picture from before the frame. Other values leave the picture as it is.
constexpr int32_t disposalClear = 2;
constexpr int32_t disposalRestore = 3;

// The hooks found at start: names that are not animated images go on to them, and stop puts them
// back.
MediaFactory previousFactory = nullptr;
MediaNameFilter previousFilter = nullptr;

bool isAnimatedImageName(const String& name) {
    return sameTextIgnoringCase(extractFileExt(name), t::animatedImageExtension);
}

bool transparentPixel(uint32_t pixel) {
    return (pixel >> 24) == 0;
}

// The part of a rectangle from the file that lies on a picture.
Rect onPicture(const Image& picture, const Rect& rect) {
    Rect cut;
    intersectRect(cut, rect, {0, 0, picture.width(), picture.height()});
    return cut;
}

// Draws the image's opaque pixels with its top-left corner at (left, top), cut to the picture.
void drawAt(Bitmap& picture, const Bitmap& image, int32_t left, int32_t top) {
    const Rect area = onPicture(picture, {left, top, left + image.width(), top + image.height()});
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* row = picture.row32(y);
        const uint32_t* from = image.row32(y - top);
        for (int32_t x = area.left; x < area.right; ++x)
            if (!transparentPixel(from[x - left])) row[x] = from[x - left];
    }
}

// Every transparent pixel of the image takes the pixel under it.
void composeOver(Bitmap& image, const Bitmap& under) {
    // The picture under must be at least as large as the image, since its rows are read without a
    // cut.
    for (int32_t y = 0; y < image.height(); ++y) {
        uint32_t* row = image.row32(y);
        const uint32_t* below = under.row32(y);
        for (int32_t x = 0; x < image.width(); ++x)
            if (transparentPixel(row[x])) row[x] = below[x];
    }
}

// A copy of the picture with the rectangle (cut to it) made transparent.
Ref<Bitmap> clearedCopy(const Bitmap& picture, const Rect& rect) {
    // A new bitmap, because the given picture may also be held as the canvas or as a checkpoint,
    // and those must not change.
    Ref<Bitmap> copy = Bitmap::createForOverwrite(picture.width(), picture.height(), bgra32Format);
    const Rect area = onPicture(picture, rect);
    for (int32_t y = 0; y < picture.height(); ++y) {
        uint32_t* row = copy->row32(y);
        std::memcpy(row, picture.row32(y), static_cast<std::size_t>(picture.width()) * 4);
        if (y >= area.top && y < area.bottom) std::fill(row + area.left, row + area.right, 0u);
    }
    return copy;
}

// The picture into a 32-bit target, as much of it as both hold.
bool copyInto(RowImage& target, const Bitmap& picture) {
    if (target.bytesPerPixel() != 4) return false;
    // A smaller target gets the top left part; in a larger one the pixels beyond the picture keep
    // their values.
    const int32_t w = std::min(target.width(), picture.width());
    const int32_t h = std::min(target.height(), picture.height());
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(target.row32(y), picture.row32(y), static_cast<std::size_t>(std::max(w, 0)) * 4);
    return true;
}

} // namespace

int32_t AnimationFrame::displayTime() const {
    // GIF delays count hundredths of a second, so a delay of 5 gives 50 milliseconds.
    return delay == 0 ? gifTexts::zeroDelayMilliseconds : delay * 10;
}

void AnimationFrame::teardown() {
    picture.reset();
    under.reset();
    RefCountedObject::teardown();
}

Ref<AnimatedImage> AnimatedImage::create(Stream* stream, bool ownsStream, const String& name) {
    auto image = Ref<AnimatedImage>::adopt(new AnimatedImage);
    // The image has the stream from here on, so teardown() frees an owned one even when loading
    // fails later.
    image->stream_ = stream;
    image->ownsStream_ = ownsStream;
    image->name_ = name;
    image->decoder_ = GifDecoder::create();
    tryDecode([&] { image->opened_ = image->decoder_->isGifStream(*stream); });
    return image;
}

bool AnimatedImage::loadFrames() {
    GifDecoder& decoder = *decoder_;
    width_ = decoder.screenWidth();
    height_ = decoder.screenHeight();
    // Every picture of the animation is of the screen's size.
    if (!pictureSizeAllowed(width_, height_)) return false;
    Ref<Bitmap> first;
    // Frame 0 must decode completely, since all later frames are composed on top of it.
    if (!tryDecode([&] { decoder.load(*stream_, first); }) || !first || !decoder.frameComplete()) return false;
    loopCount_ = decoder.loopCount();

    // The frame table from a scan of its own: the load has read the second frame's graphic
    // control already when no looping extension came first, and a frame read again from where
    // the load stopped would miss it.
    int32_t previousDisposal = -1;
    Rect previousRect = emptyRect;
    // Takes the decoder's current state, so it must run right after a descriptor is read and
    // before the next one.
    auto record = [&] {
        auto frame = AnimationFrame::create();
        frame->left = decoder.frameLeft();
        frame->top = decoder.frameTop();
        frame->width = decoder.descriptorWidth();
        frame->height = decoder.descriptorHeight();
        frame->descriptorFlags = decoder.descriptorFlags();
        frame->controlFlags = decoder.graphicControlFlags();
        frame->delay = decoder.delay();
        frame->transparentIndex = decoder.graphicControlTransparentIndex();
        // The frame is not in the table yet, so the table's size is its index; frame 0 is thus a
        // checkpoint.
        frame->checkpoint = frames_.size() % t::animationCheckpointEvery == 0;
        frame->previousDisposal = previousDisposal;
        frame->previousRect = previousRect;
        frame->streamPosition = stream_->position();
        // Set only after the frame has taken the old values, so each frame knows the rectangle and
        // disposal of the one before it.
        previousRect = {frame->left, frame->top, frame->left + frame->width, frame->top + frame->height};
        previousDisposal = frame->disposal();
        frames_.push_back(std::move(frame));
    };
    const uint8_t screenFlags = decoder.header()[10];
    // The 6-byte signature and 7-byte screen descriptor make 13; a global colour table adds 3
    // bytes for each of its 2 << n colours. Flags 0xF7 give 13 + 3 * 256 = 781, flags 0x70 give
    // 13.
    const int64_t firstBlock = 13 + ((screenFlags & 0x80) ? 3 * (2 << (screenFlags & 7)) : 0);
    // Damage ends the table: the frames before it are kept.
    tryDecode([&] {
        stream_->seek(firstBlock);
        while (decoder.readNextImageDescriptor(*stream_)) record();
    });
    // The first image decoded, but what follows its data ends the file early.
    if (frames_.empty()) record();

    // Frame 0 is composed here and keeps its picture, so renderFrame() has a start for any jump
    // and composeNext() is not needed for it.
    AnimationFrame& zero = *frames_.front();
    zero.picture = blankPicture();
    drawAt(*zero.picture, *first, zero.left, zero.top);
    // Nothing was shown before frame 0, so undoing it leads back to a blank picture.
    if (zero.disposal() == disposalRestore) zero.under = blankPicture();
    canvas_ = zero.picture;
    canvasUnder_ = zero.under;
    lastComposed_ = 0;

    int64_t total = 0;
    // The starting value is also a cap: slow animations still get steps no longer than this.
    int32_t smallest = t::animationLongestStep;
    for (const Ref<AnimationFrame>& frame : frames_) {
        total += frame->displayTime();
        smallest = std::min(smallest, frame->displayTime());
    }
    loopTotal_ = total;
    info_.width = width_;
    info_.height = height_;
    info_.aspectClass = 0;
    info_.interlaced = false;
    info_.topFieldFirst = false;
    // One media frame lasts as long as the shortest display time, so that no frame of the file is
    // stepped over. Times of 100, 50 and 50 give a step of 50, if the cap is no lower, and 200 /
    // 50 = 4 media frames for one pass.
    info_.frameRate = t::animationTimeConstant / smallest;
    info_.hasAlpha = true;
    info_.loopDuration = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    info_.frameCount =
        loopCount_ != 0
            ? static_cast<int32_t>(std::min<double>(std::rint(static_cast<double>(total) / smallest), INT32_MAX))
            : t::endlessFrameCount;
    info_.codecName = t::animatedImageCodec;
    return true;
}

Ref<Bitmap> AnimatedImage::blankPicture() const {
    return Bitmap::create(width_, height_, bgra32Format);
}

int32_t AnimatedImage::frameIndexAt(double timeMs) const {
    int64_t sum = 0;
    const auto last = static_cast<int32_t>(frames_.size()) - 1;
    for (int32_t i = 0; i < last; ++i) {
        sum += frames_[static_cast<std::size_t>(i)]->displayTime();
        // A frame ends where the next begins: with times of 100, 50 and 50, time 99 gives frame 0
        // and time 100 gives frame 1. The loop leaves out the last frame, which takes all later
        // times.
        if (static_cast<double>(sum) > timeMs) return i;
    }
    return std::max(last, 0);
}

int32_t AnimatedImage::currentFrameIndex() const {
    const auto loop = static_cast<double>(loopTotal_);
    // Multiplied first, so that steps of a whole number of milliseconds land on them exactly.
    double time = currentFrame_ * t::animationTimeConstant / info_.frameRate;
    if (loopCount_ > 0 && loopCount_ <= time / loop) {
        // The passes are over: the animation rests on its end.
        time = loop;
    } else if (time > loop) {
        // A whole number of passes counts as the end of a pass, not as the start of the next. With
        // a pass of 200, time 400 becomes 200 and shows the last frame, while 450 becomes 50.
        time = std::fmod(time, loop);
        if (time == 0) time = loop;
    }
    return frameIndexAt(time);
}

bool AnimatedImage::seekToFrame(int32_t index) {
    // Only notes the number, with no decoding or range check; currentFrameIndex() maps it into the
    // table when a frame is read.
    currentFrame_ = index;
    return true;
}

bool AnimatedImage::readFrameBitmap(RowImage* bitmap) {
    if (!bitmap || frames_.empty()) return false;
    // Stays false unless renderFrame() runs to its end and reports success.
    bool rendered = false;
    tryDecode([&] { rendered = renderFrame(*bitmap, currentFrameIndex()); });
    return rendered;
}

bool AnimatedImage::readFramePlanes(MediaSurface* surface) {
    if (!surface || frames_.empty()) return false;
    Ref<RowImage> plane = surface->lockPlane(PlaneKind::bgra32);
    if (!plane) return false;
    bool rendered = false;
    tryDecode([&] { rendered = renderFrame(*plane, currentFrameIndex()); });
    // The plane is unlocked even when rendering failed, and the surface is committed only when
    // both steps succeeded.
    const bool unlocked = surface->unlockPlane(PlaneKind::bgra32, plane.get());
    if (!rendered || !unlocked) return false;
    surface->commit();
    return true;
}

bool AnimatedImage::renderFrame(RowImage& target, int32_t index) {
    AnimationFrame& frame = *frames_[static_cast<std::size_t>(index)];
    Ref<Bitmap> picture;
    Ref<Bitmap> under;
    // Tries the ways that need no decoding first: the canvas, then a kept checkpoint. Composing
    // runs forward only, as a frame depends on what the one before it left.
    if (index == lastComposed_) {
        picture = canvas_;
        under = canvasUnder_;
    } else if (frame.checkpoint && frame.picture) {
        picture = frame.picture;
        under = frame.under;
    } else if (index == lastComposed_ + 1) {
        picture = canvas_;
        under = canvasUnder_;
        if (!composeNext(index, picture, under)) return false;
    } else {
        // From the nearest checkpoint that has its picture; frame 0 always has one.
        int32_t from = index - index % t::animationCheckpointEvery;
        while (!frames_[static_cast<std::size_t>(from)]->picture) from -= t::animationCheckpointEvery;
        // With a checkpoint every 10 frames, index 37 starts from 30, or from 20 when frame 30 has
        // no picture yet. The frames after the start are composed in order, and checkpoints passed
        // on the way keep their pictures.
        ZT_ASSERT(from >= 0, "animation without the first frame's picture");
        picture = frames_[static_cast<std::size_t>(from)]->picture;
        under = frames_[static_cast<std::size_t>(from)]->under;
        for (int32_t i = from + 1; i <= index; ++i)
            if (!composeNext(i, picture, under)) return false;
    }
    // The three change together and only after success, so a failed frame leaves a canvas that
    // still matches lastComposed_.
    canvas_ = picture;
    canvasUnder_ = under;
    lastComposed_ = index;
    return copyInto(target, *picture);
}

// On entry picture and under must belong to frame index - 1; on success they belong to frame
// index, and on failure they are unchanged.
bool AnimatedImage::composeNext(int32_t index, Ref<Bitmap>& picture, Ref<Bitmap>& under) {
    AnimationFrame& frame = *frames_[static_cast<std::size_t>(index)];
    // What the frame before leaves behind.
    Ref<Bitmap> base;
    switch (frame.previousDisposal) {
    case disposalClear:
        base = clearedCopy(*picture, frame.previousRect);
        break;
    case disposalRestore:
        base = under ? under : blankPicture();
        break;
    default:
        // Sharing without a copy is enough here, because composeOver() writes into the new image
        // and only reads the base.
        base = picture;
        break;
    }
    Ref<Bitmap> image = readImage(index);
    if (!image) return false;
    composeOver(*image, *base);
    // The base is the picture without this frame, which the next frame needs only if this one is
    // to be undone.
    under = frame.disposal() == disposalRestore ? base : nullptr;
    picture = image;
    if (frame.checkpoint && !frame.picture) {
        frame.picture = picture;
        frame.under = under;
    }
    return true;
}

Ref<Bitmap> AnimatedImage::readImage(int32_t index) {
    ZT_ASSERT(index >= 1, "frame 0 is never read again");
    const AnimationFrame& frame = *frames_[static_cast<std::size_t>(index)];
    Ref<Bitmap> part;
    bool read = false;
    ++imageReads_;
    tryDecode([&] {
        // Positions are noted after a frame's descriptor is read, so this frame's own would lie
        // behind its graphic control. Starting from the frame before lets the decoder meet that
        // first.
        stream_->seek(frames_[static_cast<std::size_t>(index) - 1]->streamPosition);
        // Only what the screen shows is kept, whatever size the frame declares.
        read = decoder_->decodeNextFrameOnScreen(*stream_, part) && (!part || decoder_->frameComplete());
    });
    if (!read) return nullptr;
    Ref<Bitmap> image = blankPicture();
    // A successful read without a part leaves the image fully transparent, so the base shows
    // through unchanged.
    if (part) drawAt(*image, *part, frame.left, frame.top);
    return image;
}

void AnimatedImage::teardown() {
    // A stream that is not owned is only let go of; its owner must keep it alive as long as this
    // image reads frames.
    if (ownsStream_) RefCountedObject::free(stream_);
    stream_ = nullptr;
    decoder_.reset();
    canvas_.reset();
    canvasUnder_.reset();
    frames_.clear();
    MediaObject::teardown();
}

Ref<MediaObject> createAnimatedImage(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                     bool threadsWanted) {
    if (!stream) return nullptr;
    if (!isAnimatedImageName(name)) {
        if (previousFactory) return previousFactory(stream, ownsStream, name, hardwareWanted, threadsWanted);
        // With no earlier factory to take the stream, an owned one is freed here, as the caller
        // has given it up.
        if (ownsStream) RefCountedObject::free(stream);
        return nullptr;
    }
    Ref<AnimatedImage> image = AnimatedImage::create(stream, ownsStream, name);
    bool loaded = false;
    // The signature check comes first, so loadFrames() runs only on a stream the decoder
    // recognised.
    tryDecode([&] { loaded = image->opened() && image->loadFrames(); });
    if (!loaded) return nullptr;
    return image;
}

bool acceptAnimatedImageName(const String& name) {
    if (isAnimatedImageName(name)) return true;
    // Without an earlier filter every name is accepted.
    return previousFilter ? previousFilter(name) : true;
}

void startAnimatedImageModule() {
    // The old hooks must be saved before they are replaced. A second start without a stop would
    // save this module's own functions, and other names would then call themselves without end.
    previousFactory = mediaFactory;
    previousFilter = mediaNameFilter;
    mediaFactory = createAnimatedImage;
    mediaNameFilter = acceptAnimatedImageName;
}

void stopAnimatedImageModule() {
    // Puts back what start saved, so modules that hook in later must stop earlier, or their hooks
    // are overwritten here.
    mediaFactory = previousFactory;
    mediaNameFilter = previousFilter;
    previousFactory = nullptr;
    previousFilter = nullptr;
}

} // namespace zt
