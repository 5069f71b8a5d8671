/*
 * Reads a PNG stream into an image source in two passes over the same bytes: loadPngImage decodes
 * the picture, then goes back to the start and scans again for an embedded colour profile. The
 * source keeps the decoded rows until a level 0 request reaches decodeDirect, which turns them
 * into a row image and drops them. The loader and the profile reader are registered under the same
 * pattern.
 */
#include "imaging/png/png_loader.h"

#include "foundation/core/errors.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_icc.h"
#include "imaging/png/png_picture.h"

namespace zt {

Ref<PngImageSource> PngImageSource::create(const String& name, std::unique_ptr<PngImage> png,
                                           const SourceSetup& setup) {
    // The size and format must be read before the next line moves png away.
    ImageInfo info{name, int32_t(png->width()), int32_t(png->height()), pngPixelFormat(*png, false)};
    return Ref<PngImageSource>::adopt(new PngImageSource(std::move(info), std::move(png), setup));
}

void PngImageSource::teardown() {
    png_.reset();
    DecodedImageSource::teardown();
}

void PngImageSource::decodeDirect(LevelResult& out, int32_t level) {
    // Requests after the rows were dropped leave out untouched.
    if (level != 0 || !png_) return;
    Ref<RowImage> picture = createRowImage(info().width, info().height, pngPixelFormat(*png_, false));
    bool converted = false;
    // A palette index error keeps png_, so a later request can try again; the half-filled picture
    // is replaced below.
    if (tryDecode([&] { converted = pngToBitmap(*png_, picture.get()); }))
        // Converted once: the decoded rows are not needed any more.
        png_.reset();
    else
        converted = false;
    // A PNG that cannot be converted shows as a blank picture of its size.
    if (!converted) picture = createRowImage(info().width, info().height, info().format);
    out.own(std::move(picture), 0);
}

Ref<ImageSource> loadPngImage(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    if (!stream) return nullptr;
    const int64_t start = stream->position();
    auto png = std::make_unique<PngImage>();
    const bool read = tryDecode([&] { png->loadFromStream(*stream); });
    if (!read || png->width() == 0 || png->height() == 0 || !pngPixelFormat(*png, false)) png.reset();
    if (!png) {
        stream->seek(start);
        return nullptr;
    }
    Ref<PngImageSource> source = PngImageSource::create(name, std::move(png), setup);
    const int64_t end = stream->position();
    // The profile scan expects the PNG signature first; afterwards the stream returns to where
    // decoding ended.
    stream->seek(start);
    if (Ref<ColorProfile> profile = readPngProfile(stream, name)) source->setColorProfile(profile.get());
    stream->seek(end);
    // Only success frees an owned stream; after a null return it is still the caller's.
    if (ownsStream) RefCountedObject::free(stream);
    return source;
}

Ref<ColorProfile> readPngProfile(Stream* stream, const String& name) {
    if (!stream) return nullptr;
    Bytes profile = extractPngIccProfile(*stream);
    if (profile.empty()) return nullptr;
    return createColorProfile(std::make_shared<const Bytes>(std::move(profile)), name);
}

void startPngLoaderModule() {
    registerImageLoader(loadPngImage, {pngTexts::loaderPattern});
    registerProfileReader(readPngProfile, {pngTexts::loaderPattern});
}

} // namespace zt
