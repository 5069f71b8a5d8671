#include "drawing/placeholders/placeholder_loader.h"

#include <atomic>
#include <iterator>
#include <utility>

#include "drawing/drawing_constants.h"
#include "drawing/placeholders/placeholder_label.h"
#include "foundation/containers/hash_map.h"
#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/utf16.h"
#include "foundation/threads/sync.h"
#include "imaging/gif/gif_loader.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_picture.h"

namespace zt {

namespace {

// All of the module's state is guarded by the lock.
GlobalMutex placeholderLock = 0;
// Upper-cased extension with its dot (UTF-8) to slot.
StringIntMap placeholderIndex;
// The live source of each slot, without a reference: a source empties its slot as it ends.
CountedBuffer<PlaceholderImageSource*> placeholderSources;
Ref<ImageHandle> placeholderBase;

std::atomic<PlaceholderTeardownHook> teardownHook{nullptr};

} // namespace

PlaceholderImageSource::PlaceholderImageSource(const String& name, const SourceSetup& setup)
    : DecodedImageSource(ImageInfo{name, placeholderSide, placeholderSide, bgra32Format}, setup) {}

void PlaceholderImageSource::decodeDirect(LevelResult& out, int32_t level) {
    if (level > 0) return;
    if (!rendered_) render();
    out.borrow(rendered_.get(), 0);
}

void PlaceholderImageSource::render() {
    Image* base = baseHandle_->bitmap();
    Ref<Bitmap> copy = Bitmap::create(base->width(), base->height(), bgra32Format);
    copy->copyImage(base);
    if (Ref<ImageHandle> label = renderLabel(placeholderLabelText(info().name))) {
        auto* picture = imageAs<Bitmap>(label->source()->level(0, bgra32Format, &Bitmap::classInfo));
        ZT_ASSERT(picture, "a label without a 32-bit bitmap");
        const PixelPoint at = labelPosition({copy->width(), copy->height()}, {picture->width(), picture->height()});
        overlayPicture(copy.get(), picture, at.x, at.y);
    }
    rendered_ = WrappedImage::create(copy.get(), true);
}

void PlaceholderImageSource::teardown() {
    if (PlaceholderTeardownHook hook = teardownHook.load(std::memory_order_acquire)) hook(this);
    {
        GlobalMutexGuard guard(placeholderLock);
        // A load that came while this source was dying has put a new one in the slot already.
        if (slot_ >= 0 && slot_ < placeholderSources.count && placeholderSources.items[slot_] == this)
            placeholderSources.items[slot_] = nullptr;
    }
    baseHandle_.reset();
    rendered_.reset();
    DecodedImageSource::teardown();
}

Ref<ImageSource> placeholderLoader(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    ZT_ASSERT(placeholderLock, "placeholder pictures loaded before their module started");
    Ref<PlaceholderImageSource> source;
    {
        GlobalMutexGuard guard(placeholderLock);
        if (!placeholderBase) {
            placeholderBase = loadImageFromFile(String(texts::resourcePrefix) + placeholderPictureName);
            ZT_ASSERT(placeholderBase, "the built-in placeholder picture does not load");
        }
        const AnsiString key = utf16ToUtf8(upperCase(extractFileExt(name)));
        int32_t slot = placeholderIndex.get(key, -1);
        if (slot < 0) {
            slot = growCountedBuffer(placeholderSources, 1, placeholderMinimumSlots);
            placeholderIndex.set(key, slot);
        }
        // A source whose last reference has gone is still in its slot until its teardown gets
        // the lock: it must not be handed out again.
        PlaceholderImageSource* alive = placeholderSources.items[slot];
        if (RefCountedObject::tryAddRef(alive)) {
            source = Ref<PlaceholderImageSource>::adopt(alive);
        } else {
            source = Ref<PlaceholderImageSource>::adopt(new PlaceholderImageSource(name, setup));
            source->slot_ = slot;
            source->baseHandle_ = placeholderBase->duplicate();
            placeholderSources.items[slot] = source.get();
        }
    }
    if (ownsStream) RefCountedObject::free(stream);
    return source;
}

void setPlaceholderTeardownHook(PlaceholderTeardownHook hook) {
    teardownHook.store(hook, std::memory_order_release);
}

void startPlaceholderModule() {
    createGlobalMutex(placeholderLock);
    placeholderIndex.reset();
    placeholderSources = {};
    // The loaders ask in the order container, BMP, JPEG, PNG, the placeholders, GIF.
    registerImageLoaderBefore(placeholderLoader, {std::begin(placeholderPatterns), std::end(placeholderPatterns)},
                              loadGifFirstFrame);
}

void stopPlaceholderModule() {
    GlobalMutexGuard guard(placeholderLock);
    if (!placeholderBase) return;
    placeholderSources = {};
    placeholderIndex.reset();
    placeholderBase.reset();
}

} // namespace zt
