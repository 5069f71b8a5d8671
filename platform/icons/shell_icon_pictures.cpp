/*
 * Turns icon locations and system icon handles into pictures. shellIconPicture drives the work: it
 * asks iconPictureFrom for the location itself, then for substitutes chosen by file extension, and
 * resamples at the very end if asked. iconPictureFrom tries the image loader before
 * extractIconFromLocation, which gets a handle from the system and has hiconToPicture draw it into
 * a DIB section. Failure travels as a null picture at each stage, so the next source can be tried.
 */
#include "platform/icons/shell_icon_pictures.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "drawing/color/color.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "host/gdi/icons.h"
#include "imaging/icons/icon_locations.h"
#include "imaging/icons/icon_service.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/operations/alpha_recovery.h"
#include "imaging/pictures/dib_section.h"
#include "platform/files/path_macros.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/platform_texts.h"

namespace zt {

namespace {

// What fully transparent pixels of a straight picture become.
constexpr Color transparentWhite = makeColor(255, 255, 255, 0);

// The system's extraction knows two sizes here, so one side above the small size is enough to ask
// for the large icon: 16 by 16 takes the small one, 16 by 17 the large one.
Ref<ImageHandle> iconPictureFrom(const String& location, int32_t width, int32_t height) {
    if (Ref<ImageHandle> picture = loadIconAtSize(location, width, height, true)) return picture;
    return extractIconFromLocation(location, width > host::smallIconSize || height > host::smallIconSize);
}

Ref<DibImage> dibImage(int32_t width, int32_t height, PixelFormat* format) {
    Ref<DibSection> section = DibSection::create();
    section->allocate(width, height, format->bitsPerPixel());
    return DibImage::create(section.get(), true, format);
}

// Draws over whatever the target already holds, without a background brush; the alpha recovery
// below depends on this, since it compares the same icon on two backgrounds.
bool drawIcon(DibImage& target, host::HICON icon, int32_t width, int32_t height) {
    return host::DrawIconEx(target.dib()->memoryDC(), 0, 0, icon, width, height, 0, 0, host::DI_NORMAL);
}

} // namespace

Ref<ImageHandle> shellIconPicture(const String& location, bool resample, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return nullptr;
    Ref<ImageHandle> picture = iconPictureFrom(location, width, height);
    String path, icon;
    // A location that does name an icon within a file gets no substitute; its failure goes back to
    // the caller as null.
    if (!picture && !splitIconLocation(location, path, icon)) {
        const String extension = extractFileExt(location);
        const auto& executables = shellIconTexts.executableExtensions;
        if (sameTextIgnoringCase(extension, executables[0]) || sameTextIgnoringCase(extension, executables[1]))
            picture = iconPictureFrom(fixedIconLocation(FixedIcon::application), width, height);
        else if (sameTextIgnoringCase(extension, shellIconTexts.libraryExtension))
            picture = iconPictureFrom(location + shellIconTexts.firstIconSuffix, width, height);
        // Reached for other extensions, and also when the application's or the library's
        // substitute gave nothing.
        if (!picture) picture = iconPictureFrom(fixedIconLocation(FixedIcon::document), width, height);
    }
    if (!resample || !picture) return picture;
    const Image* image = picture->bitmap();
    if (!image || (image->width() == width && image->height() == height)) return picture;
    return resampledIcon(std::move(picture), width, height, bgra32PremultipliedFormat, location);
}

Ref<ImageHandle> extractIconFromLocation(const String& location, bool large) {
    int32_t index = 0;
    String path, suffix;
    if (splitIconLocation(location, path, suffix)) {
        // Only a text that is no number gives each its own fallback.
        const int32_t parsed = parseIntDefault(suffix, 0);
        // The suffix "-5" parses to -5 both times and becomes the index. The suffix "x" parses to
        // 0 and then 1, so the comma is taken as part of the file name and the whole location is
        // tried with index 0.
        if (parsed == parseIntDefault(suffix, 1))
            index = parsed;
        else
            path = location;
    }
    String file = resolvedPath(path);
    if (!fileExists(file)) {
        const IconLibraryPaths libraries = iconLibraryPaths();
        // The comparison takes the path as the location spells it, before expansion; another
        // spelling of the same library gets no fallback.
        if (path != libraries.primary) return nullptr;
        file = resolvedPath(libraries.fallback);
        // ExtractIconExW reads a negative index as a resource id, so the sign is turned for the
        // lookup and turned back after it: -5 asks for the counterpart of 5.
        index = -fallbackIconIndex(static_cast<int32_t>(std::max<int64_t>(-int64_t(index), INT32_MIN)));
    }
    host::HICON icon = 0;
    // Just one of the two output pointers is set, so a single handle is created and a single one
    // has to be destroyed.
    if (host::ExtractIconExW(file.c_str(), index, large ? &icon : nullptr, large ? nullptr : &icon, 1) != 1 || !icon)
        return nullptr;
    const int32_t size = large ? host::largeIconSize : host::smallIconSize;
    Ref<ImageHandle> picture = hiconToPicture(icon, size, size, true);
    // The extracted handle belongs to this function. hiconToPicture does not destroy it and
    // reports a failed drawing as null, so this line is reached in both cases.
    host::DestroyIcon(icon);
    return picture;
}

Ref<ImageHandle> hiconToPicture(host::HICON icon, int32_t width, int32_t height, bool premultiplied) {
    Ref<DibImage> target = dibImage(width, height, premultiplied ? bgra32PremultipliedFormat : bgra32Format);
    if (!drawIcon(*target, icon, width, height)) return nullptr;
    bool allZero = false;
    if (analyzeAlpha(target.get(), allZero)) {
        // The drawing with alpha holds premultiplied colours, so only a caller that wants straight
        // ones needs a conversion.
        if (!premultiplied) unpremultiplyImage(target.get(), transparentWhite);
    } else {
        // Drawn over white as well, an icon without alpha shows where it lets the target through.
        Ref<DibImage> white = dibImage(width, height, bgr24Format);
        // Every byte at 0xFF is white in 24-bit colour, and the row padding may be overwritten
        // too: 5 pixels take 15 bytes in a row of 16.
        DibSection* section = white->dib();
        for (int32_t row = 0; row < section->rowCount(); ++row)
            std::memset(section->row(row), 0xFF, static_cast<std::size_t>(section->stride()));
        if (!drawIcon(*white, icon, width, height)) return nullptr;
        // A pixel that is 0 over black and 255 over white lets everything through and gets alpha
        // 0; one that is 80 over both is opaque.
        if (premultiplied)
            recoverAlpha(target.get(), white.get());
        else
            recoverAlphaUnpremultiplied(target.get(), white.get(), transparentWhite);
    }
    return handleFromImage(target.get(), true, {});
}

} // namespace zt
