/*
 * Caches the pictures of an image at successive half sizes and makes missing ones on request.
 * ImageSource::level looks in the cache, then has decodeLevel deliver the level, and converts the
 * result if another format or class was asked for. DecodedImageSource tries decodeDirect first and
 * otherwise filters the level from the one above, which may call level again. The cache owns what
 * it holds except borrowed first pictures, so callers get pointers that end with the source.
 */
#include "imaging/loading/image_source.h"

#include <algorithm>

#include "foundation/core/assert.h"

namespace zt {

namespace {

// Halves a picture with a 1-2-1 filter in both directions, centred on source pixel (2x, 2y). N is
// the bytes per pixel, and each byte is filtered as a channel of its own. When reportProgress
// returns false it stops, leaving the remaining rows unwritten.
template <int N> void downsample(RowImage* dst, RowImage* src) {
    int32_t sw = src->width(), sh = src->height();
    // Clamped source columns of every target column: 2x - 1, 2x, 2x + 1.
    std::vector<int32_t> columns(static_cast<std::size_t>(dst->width()) * 3);
    // A source 5 wide gives 3 target columns: the first reads 0, 0, 1 and the last 3, 4, 4, so the
    // edge pixel is repeated instead of reading outside the row.
    for (int32_t x = 0; x < dst->width(); ++x)
        for (int32_t k = 0; k < 3; ++k) columns[x * 3 + k] = std::clamp(2 * x + k - 1, 0, sw - 1);
    for (int32_t y = 0; y < dst->height(); ++y) {
        if (!dst->reportProgress(static_cast<double>(y) / dst->height())) return;
        const uint8_t* rows[3];
        for (int32_t k = 0; k < 3; ++k) rows[k] = src->row(std::clamp(2 * y + k - 1, 0, sh - 1));
        uint8_t* out = dst->row(y);
        for (int32_t x = 0; x < dst->width(); ++x, out += N) {
            const int32_t* c = &columns[x * 3];
            for (int32_t b = 0; b < N; ++b) {
                int32_t sum = 0;
                for (int32_t k = 0; k < 3; ++k) {
                    const uint8_t* r = rows[k];
                    int32_t line = r[c[0] * N + b] + 2 * r[c[1] * N + b] + r[c[2] * N + b];
                    sum += k == 1 ? 2 * line : line;
                }
                // The nine weights add up to 16, so a plain area of 255 sums to 4080 and stays
                // 255. Fractions are dropped.
                out[b] = static_cast<uint8_t>(sum / 16);
            }
        }
    }
    dst->reportProgress(1.0);
}

} // namespace

Image* ImageSource::pickCached(Image* picture, PixelFormat* format, const ImageClass* imageClass) {
    return picture->matches(format, imageClass) ? picture : nullptr;
}

Image* ImageSource::level(int32_t n, PixelFormat* format, const ImageClass* imageClass) {
    ZT_ASSERT(n >= 0, className() + ": negative level " + std::to_string(n));
    // Held during decoding too. decodeLevel may call level for a larger picture on the same
    // thread, so the lock has to be re-entrant.
    CriticalSectionGuard guard(*levelLock_);
    if (levels_.size() <= static_cast<std::size_t>(n)) levels_.resize(n + 1);
    for (Image* cached : levels_[n].pictures)
        if (Image* fit = pickCached(cached, format, imageClass)) return fit;

    Image* base;
    if (!levels_[n].pictures.empty()) {
        // Conversions start from the first picture, the one delivered for the level, so losses do
        // not build up from one conversion to the next.
        base = levels_[n].pictures.front();
    } else {
        LevelResult result;
        decodeLevel(result, n, format, imageClass);
        ZT_ASSERT(result.picture, className() + " delivered no picture for level " + std::to_string(n));
        ZT_ASSERT(result.level == n,
                  className() + " delivered level " + std::to_string(result.level) + " for level " + std::to_string(n));
        // Requests for the levels above may have grown the table meanwhile.
        Level& entry = levels_[n];
        entry.pictures.push_back(result.picture);
        // Teardown frees from this index on. A borrowed picture at index 0 is passed over, while
        // conversions added behind it are freed.
        entry.firstOwned = result.cacheOwns ? 0 : 1;
        if (Image* fit = pickCached(result.picture, format, imageClass)) return fit;
        base = result.picture;
    }
    if (!format) format = base->format();
    ZT_ASSERT(format, className() + ": level " + std::to_string(n) + " has no pixel format");
    Ref<Image> converted = convertImage(base, format, imageClass, progress_);
    ZT_ASSERT(converted, className() + ": level " + std::to_string(n) + " could not be converted");
    // The cache takes over the reference. Growing the table moves only pointers, so pictures
    // handed out earlier stay valid.
    levels_[n].pictures.push_back(converted.detach());
    return levels_[n].pictures.back();
}

// Returns with the lock held, even when the list is null, so each call needs a matching
// unlockAttachments.
ObjectList* ImageSource::lockAttachments(bool create) {
    attachmentLock_->enter();
    if (!attachments_ && create) attachments_ = Ref<ObjectList>::adopt(new ObjectList);
    return attachments_.get();
}

void ImageSource::unlockAttachments() {
    attachmentLock_->leave();
}

void ImageSource::attach(RefCountedObject* object) {
    ObjectList* list = lockAttachments(true);
    // The list takes over a reference, so one is added for it and the caller keeps its own.
    RefCountedObject::addRef(object);
    list->add(object);
    unlockAttachments();
}

void ImageSource::teardown() {
    for (Level& entry : levels_)
        for (std::size_t i = entry.firstOwned; i < entry.pictures.size(); ++i) entry.pictures[i]->free();
    levels_.clear();
    if (attachments_) attachments_->clear();
    attachments_.reset();
    levelLock_.reset();
    attachmentLock_.reset();
    ownedObject_.reset();
    colorProfile_.reset();
    RefCountedObject::teardown();
}

DecodedImageSource::DecodedImageSource(ImageInfo info, const SourceSetup& setup)
    : ImageSource(std::move(info)) {
    // The parameter was moved from above, so the hook's maker gets the stored info.
    if (setup.function) levelHook_ = setup.function(setup.context, this->info());
}

void DecodedImageSource::decodeLevel(LevelResult& out, int32_t n, PixelFormat* format, const ImageClass* imageClass) {
    ZT_ASSERT(n >= 0, className() + ": negative level " + std::to_string(n));
    decodeDirect(out, n);
    if (out.picture) {
        out.picture->setProgress(progress());
        if (levelHook_) {
            levelHook_(this, out);
            // The hook may have put another picture into the result, which needs the progress
            // settings as well.
            out.picture->setProgress(progress());
        }
        return;
    }
    bool alpha = info().format && info().format->hasAlpha();
    // Alpha pictures are filtered premultiplied, so the colour of transparent pixels does not
    // bleed into their neighbours. The result goes back to straight alpha unless premultiplied was
    // requested; any other requested format is converted afterwards by level.
    PixelFormat* working = alpha ? bgra32PremultipliedFormat : bgr24Format;
    PixelFormat* target = !alpha ? bgr24Format : format == bgra32PremultipliedFormat ? format : bgra32Format;

    // The level above, in the working format; intermediate levels stay cached in it.
    Ref<RowImage> temporary;
    RowImage* previous = nullptr;
    if (n == 1) {
        Image* top = level(0, nullptr, nullptr);
        auto* rows = imageAs<RowImage>(top);
        if (rows && top->format() == working) {
            previous = rows;
        } else if (working == bgra32PremultipliedFormat) {
            // This premultiplied copy of the full-size picture lives for this call only and stays
            // out of the cache.
            temporary = createRowImageOfSize(top->size(), working);
            temporary->copyImage(top);
            previous = temporary.get();
        }
    }
    // Recurses upwards until a level is cached or decoded directly. Level 0 must therefore come
    // from decodeDirect, as asking for level -1 fails the assertion.
    if (!previous) previous = imageAs<RowImage>(level(n - 1, working, &RowImage::classInfo));
    ZT_ASSERT(previous, className() + ": level " + std::to_string(n - 1) + " is not a row image");

    // Rounds up: 5 becomes 3, and 1 stays 1, so a side never reaches 0.
    int32_t w = (previous->width() + 1) / 2, h = (previous->height() + 1) / 2;
    Ref<Image> made;
    // The factory can build the requested class straight away and save a conversion. When it gives
    // no row image, a plain one takes its place.
    if ((!format || format == target) && imageClass && imageClass->derivesFrom(&RowImage::classInfo) && imageFactory)
        made = imageFactory(static_cast<uint32_t>(w), static_cast<uint32_t>(h), target, imageClass, nullptr, {});
    if (!imageAs<RowImage>(made.get())) made = createRowImage(w, h, target);
    auto* picture = imageAs<RowImage>(made.get());
    ZT_ASSERT(picture, className() + ": no picture for level " + std::to_string(n));
    picture->setProgress(progress());

    if (target == working) {
        downsampleLevel(picture, previous);
    } else {
        Ref<RowImage> filtered = createRowImage(w, h, working);
        filtered->setProgress(progress());
        downsampleLevel(filtered.get(), previous);
        picture->copyImage(filtered.get());
    }
    out.own(std::move(made), n);
}

Image* DecodedImageSource::pickCached(Image* picture, PixelFormat* format, const ImageClass* imageClass) {
    // A request for a Bitmap is met by the one inside a cached wrapper, which spares a conversion.
    // The bitmap still belongs to the wrapper.
    if (auto* wrapped = imageAs<WrappedImage>(picture);
        wrapped && imageClass && imageClass->derivesFrom(&Bitmap::classInfo)) {
        Bitmap* bitmap = wrapped->source();
        if (bitmap && bitmap->matches(format, imageClass)) return bitmap;
    }
    return ImageSource::pickCached(picture, format, imageClass);
}

// Gives the smallest level with both sides still larger than wanted, or 0. For 1000 x 800 and 200
// x 150, level 2 is 250 x 200 and level 3 would be 125 x 100, so the answer is 2. A side exactly
// equal to the wanted one also stops the search.
int32_t levelForSize(ImageSize fullSize, int32_t wantedWidth, int32_t wantedHeight) {
    // Sides stop shrinking at 1, so wanted sizes of 0 would keep the loop running for ever.
    ZT_ASSERT(wantedWidth > 0 && wantedHeight > 0, "levelForSize of a wanted size below 1");
    int32_t level = 0;
    int32_t w = fullSize.width, h = fullSize.height;
    while (true) {
        int32_t nw = (w + 1) / 2, nh = (h + 1) / 2;
        if (nw <= wantedWidth || nh <= wantedHeight) break;
        w = nw;
        h = nh;
        ++level;
    }
    return level;
}

void downsampleLevel(RowImage* dst, RowImage* src) {
    int32_t depth = src->bytesPerPixel();
    ZT_ASSERT((depth == 3 || depth == 4) && dst->bytesPerPixel() == depth,
              "level filter of " + std::to_string(depth) + " bytes per pixel");
    // The channel count is fixed at compile time for the inner loop; both pictures need the same
    // one.
    if (depth == 3)
        downsample<3>(dst, src);
    else
        downsample<4>(dst, src);
}

} // namespace zt
