#include "imaging/gif/gif_loader.h"

#include <algorithm>

#include "foundation/containers/object_list.h"
#include "foundation/core/errors.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/picture_limits.h"

namespace zt {

namespace {

// Clears the frame list however the strip code is left: the list frees nothing by itself.
struct FrameListGuard {
    ObjectList& frames;
    ~FrameListGuard() { frames.clear(); }
};

// Pixels of slot `from` fill the still transparent pixels of slot `to`, columns x0 to x1 - 1.
void takeTransparent(uint32_t* row, int32_t slotWidth, int32_t to, int32_t from, int32_t x0, int32_t x1) {
    uint32_t* dest = row + int64_t(to) * slotWidth;
    const uint32_t* source = row + int64_t(from) * slotWidth;
    for (int32_t x = x0; x < x1; ++x)
        if ((dest[x] >> 24) == 0) dest[x] = source[x];
}

// Composes the frames into the strip, one slot per frame, resolving each frame's disposal; each
// frame's picture is released once its slot is done.
void composeGifStrip(Bitmap& strip, int32_t slotWidth, int32_t slotHeight, const ObjectList& frames) {
    int32_t disposal = -1;
    Rect previous;
    int32_t lastKept = -1, restorePoint = -1;
    for (int32_t i = 0; i < frames.count(); ++i) {
        auto* record = static_cast<GifFrameRecord*>(frames.get(i));
        const int32_t slot = i * slotWidth;
        // A frame reaching past its slot is cut there, so that it does not paint the next one.
        const Rect dest{slot + record->left, record->top,
                        slot + std::min<int32_t>(record->left + record->width, slotWidth),
                        std::min<int32_t>(record->top + record->height, slotHeight)};
        if (record->picture) strip.copyFrom(dest, record->picture.get(), 0, 0);
        for (int32_t y = 0; y < slotHeight; ++y) {
            uint32_t* row = strip.row32(y);
            switch (disposal) {
            case 0:
            case 1:
                takeTransparent(row, slotWidth, i, i - 1, 0, slotWidth);
                break;
            case 2:
                // The previous frame's rectangle goes back to transparency: only the rest is kept.
                if (previous.isEmpty() || y < previous.top || y >= previous.bottom) {
                    takeTransparent(row, slotWidth, i, i - 1, 0, slotWidth);
                } else {
                    takeTransparent(row, slotWidth, i, i - 1, 0, std::min(slotWidth, previous.left));
                    takeTransparent(row, slotWidth, i, i - 1, std::max(0, previous.right), slotWidth);
                }
                break;
            case 3:
                if (restorePoint >= 0) takeTransparent(row, slotWidth, i, restorePoint, 0, slotWidth);
                break;
            default:
                break;
            }
        }
        record->picture.reset();
        previous = {record->left, record->top, record->left + record->width, record->top + record->height};
        disposal = record->disposalMethod();
        // A frame left in place, whether its disposal says so (1) or says nothing (0), is what a
        // later "restore to previous" goes back to.
        if (disposal == 0 || disposal == 1) lastKept = i;
        if (disposal == 3) restorePoint = lastKept;
    }
}

// The part of a frame's picture that its slot shows: the rest is never drawn, so it is not held
// while the strip waits for the later frames. Null when nothing of the frame is in the slot.
Ref<Bitmap> visiblePart(Ref<Bitmap> picture, int32_t left, int32_t top, int32_t slotWidth, int32_t slotHeight) {
    const int32_t w = std::min(picture->width(), slotWidth - left);
    const int32_t h = std::min(picture->height(), slotHeight - top);
    if (w < 1 || h < 1) return nullptr;
    if (w == picture->width() && h == picture->height()) return picture;
    Ref<Bitmap> part = Bitmap::create(w, h, bgra32Format);
    part->copyFrom({0, 0, w, h}, picture.get(), 0, 0);
    return part;
}

} // namespace

Ref<GifFrameRecord> GifFrameRecord::create(const GifDecoder& decoder, Ref<Bitmap> picture) {
    auto record = Ref<GifFrameRecord>::adopt(new GifFrameRecord);
    record->left = decoder.frameLeft();
    record->top = decoder.frameTop();
    record->width = decoder.descriptorWidth();
    record->height = decoder.descriptorHeight();
    record->descriptorFlags = decoder.descriptorFlags();
    const uint8_t* control = decoder.graphicControl();
    record->blockSize = control[0];
    record->graphicControlFlags = control[1];
    record->delay = decoder.delay();
    record->transparentIndex = control[4];
    record->terminator = control[5];
    record->picture = std::move(picture);
    return record;
}

void GifFrameRecord::teardown() {
    picture.reset();
    RefCountedObject::teardown();
}

int32_t gifFrameDelay(const GifDecoder& decoder) {
    return decoder.delay() == 0 ? gifTexts::zeroDelayMilliseconds : decoder.delay() * 10;
}

Ref<ImageSource> loadGifImage(Stream* stream, const String& name, bool, const SourceSetup& setup, bool composeAll) {
    // The source decodes everything now and keeps no reference to the stream, so owning it
    // asks nothing more of the loader.
    Ref<GifDecoder> decoder = GifDecoder::create();
    if (!decoder->isGifStream(*stream)) return nullptr;
    Ref<Bitmap> first;
    // Damaged data ends the load; what it made of the first frame is kept.
    tryDecode([&] { decoder->load(*stream, first); });
    const int32_t w = decoder->screenWidth(), h = decoder->screenHeight();
    Ref<GifAnimationInfo> info;
    if (composeAll && decoder->animated() && first) {
        // A strip needs a screen that is a picture of its own.
        if (!pictureSizeAllowed(w, h)) return nullptr;
        auto frames = Ref<ObjectList>::adopt(new ObjectList);
        FrameListGuard guard{*frames};
        // Summed wide: 65 535 frames of the longest delay pass the 32-bit range.
        int64_t total = 0;
        Utf8Builder delays;
        for (;;) {
            const int32_t d = gifFrameDelay(*decoder);
            total += d;
            if (delays.length() > 0) delays.append(gifTexts::delaySeparator);
            delays.insertInt(-1, d);
            if (first) first = visiblePart(std::move(first), decoder->frameLeft(), decoder->frameTop(), w, h);
            frames->add(GifFrameRecord::create(*decoder, std::move(first)).detach());
            // Later frames are decoded only as far as the screen shows them; damage ends the strip.
            bool found = false;
            tryDecode([&] { found = decoder->decodeNextFrameOnScreen(*stream, first); });
            const int64_t next = int64_t(frames->count()) + 1;
            if (!found || int64_t(w) * h * next > maxGifStripPixels || int64_t(w) * next > maxPictureSide) break;
        }
        first.reset();
        const int32_t n = frames->count();
        Ref<Bitmap> strip = Bitmap::create(w * n, h, bgra32Format);
        composeGifStrip(*strip, w, h, *frames);
        first = std::move(strip);
        info = GifAnimationInfo::create();
        info->columnCount = n;
        info->frameCount = n;
        info->rowCount = 1;
        info->frameWidth = w;
        info->frameHeight = h;
        info->totalDuration = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
        info->averageDelay = static_cast<int32_t>(total / n);
        info->delays = delays.finish();
        info->loopCount = decoder->loopCount();
    }
    if (!first) return nullptr;
    Ref<ImageSource> source = BitmapImageSource::create(name, first.get(), true, setup);
    if (info) source->attach(info.get());
    return source;
}

Ref<ImageSource> loadGifFirstFrame(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    return loadGifImage(stream, name, ownsStream, setup, false);
}

Ref<ImageSource> loadGifFirstFrameAlias(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    return loadGifImage(stream, name, ownsStream, setup, false);
}

Ref<ImageSource> loadGifStrip(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    return loadGifImage(stream, name, ownsStream, setup, true);
}

void registerGifLoaders() {
    registerImageLoader(loadGifFirstFrame, {gifTexts::firstFramePattern});
    registerImageLoader(loadGifFirstFrameAlias, {gifTexts::firstFrameAliasPattern});
    registerImageLoader(loadGifStrip, {gifTexts::stripPattern});
}

} // namespace zt
