/*
 * Holds the process-wide icon service and builds sized pictures on top of it. loadIcon fills in
 * missing sizes, asks the installed service for a picture and, when wanted, passes it through
 * resampledIcon; makeIconRef pairs a picture with its display size. The base class answers with
 * empty results, so callers work before a platform service is installed.
 */
#include "imaging/icons/icon_service.h"

#include "imaging/imaging_constants.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/operations/resample.h"
#include "imaging/pictures/bitmap.h"

namespace zt {

namespace {

IconService* installedService = nullptr;

} // namespace

// Both hooks start with plain defaults, so they can be called without a null check.
IconPathResolver iconPathResolver = unresolvedIconPath;
IconScreenDpi iconScreenDpi = baseIconScreenDpi;

String unresolvedIconPath(const String& path) {
    return path;
}

int32_t baseIconScreenDpi() {
    return baseIconDpi;
}

String IconService::standardIconLocation(int32_t) {
    return {};
}

String IconService::fileTypeIconLocation(const String& extension) {
    return fileIconLocation(extension);
}

// Forwards to folderIconAndName, so a subclass that overrides that one method serves both
// questions.
bool IconService::folderIconLocation(const String& folder, String& location) {
    String name;
    return folderIconAndName(folder, location, name);
}

// Clears both outputs, so a caller's earlier texts do not survive a false answer.
bool IconService::folderIconAndName(const String&, String& location, String& displayName) {
    location.clear();
    displayName.clear();
    return false;
}

String IconService::fileIconLocation(const String&) {
    return {};
}

Ref<ImageHandle> IconService::iconPicture(const String&, int32_t, int32_t) {
    return nullptr;
}

IconService* iconService() {
    // Module start normally installs the service before any use, so no lock guards this.
    if (!installedService) installedService = new IconService;
    return installedService;
}

void setIconService(IconService* service) {
    RefCountedObject::free(installedService);
    installedService = service;
}

void releaseIconService() {
    setIconService(nullptr);
}

Ref<ImageHandle> loadIcon(const String& location, bool resample, int32_t width, int32_t height) {
    if (location.empty()) return nullptr;
    // Multiplying before dividing keeps fractional scales: at one and a half times baseIconDpi the
    // default size grows by half.
    if (width <= 0) width = defaultIconSize * iconScreenDpi() / baseIconDpi;
    // Must follow the width's replacement, so that a missing height takes the final width.
    if (height <= 0) height = width;
    Ref<ImageHandle> picture = iconService()->iconPicture(location, width, height);
    if (!resample || !picture) return picture;
    const Image* image = picture->bitmap();
    // A picture without a bitmap, or already of the asked size, goes back unchanged.
    if (!image || (image->width() == width && image->height() == height)) return picture;
    return resampledIcon(std::move(picture), width, height, bgra32Format, location);
}

IconRef makeIconRef(const String& location, int32_t width, int32_t height) {
    IconRef icon;
    icon.picture = loadIcon(location, false, width, height);
    Image* image = icon.picture ? icon.picture->bitmap() : nullptr;
    if (!image) return {};
    // The asked size wins even when the bitmap differs, since nothing was resampled. Each side is
    // decided separately: width 32 with height 0 takes the height from the bitmap.
    icon.width = width > 0 ? width : image->width();
    icon.height = height > 0 ? height : image->height();
    return icon;
}

Ref<ImageHandle> resampledIcon(Ref<ImageHandle> picture, int32_t width, int32_t height, PixelFormat* format,
                               const String& name) {
    Image* image = picture ? picture->bitmap() : nullptr;
    // The conversion has to come before the reset below, because image belongs to picture; the
    // scaling then works from the converted copy.
    Ref<Image> full = image ? convertImage(image, format, &Bitmap::classInfo) : nullptr;
    picture.reset();
    if (!full) return nullptr;
    Ref<Bitmap> scaled = Bitmap::create(width, height, format);
    if (!resampleImage(scaled.get(), full.get())) return nullptr;
    return handleFromImage(scaled.get(), true, name);
}

} // namespace zt
