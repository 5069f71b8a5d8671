/*
 * Decodes an icon or cursor file in memory into pixels and a hot spot. The bytes go into a stream,
 * IconFile reads the directory and picks an entry, and that entry's picture is copied row by row.
 * The exceptions caught here become a plain false.
 */
#include "platform/input/icon_file_decoder.h"

#include <new>

#include "foundation/core/errors.h"
#include "imaging/icons/icon_file.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

bool IconFileDecoder::decode(const uint8_t* data, std::size_t size, int32_t width, int32_t height,
                             host::CursorShape& image) {
    // The stream counts in int32_t, so the size is bounded before the casts below.
    if (!data || size == 0 || size > static_cast<std::size_t>(MemoryStream::maximumSize)) return false;
    try {
        Ref<MemoryStream> stream = MemoryStream::create();
        // The middle argument is the last index: 10 bytes pass 9 and 10.
        stream->writeFrom(data, static_cast<int32_t>(size) - 1, static_cast<int32_t>(size));
        stream->seek(0);
        Ref<IconFile> file = IconFile::create(stream.get(), false, {});
        const int32_t index = file->bestEntryIndex(width, height);
        Ref<ImageHandle> handle = file->loadEntry(index);
        Image* picture = handle ? handle->source()->level(0, bgra32Format, nullptr) : nullptr;
        if (!picture) return false;
        image.width = picture->width();
        image.height = picture->height();
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
        // Row 2 of a picture 32 wide starts at pixel 64.
        for (int32_t y = 0; y < image.height; ++y)
            picture->readPixels32(image.pixels.data(), static_cast<intptr_t>(image.pixels.size()) - 1,
                                  static_cast<intptr_t>(y) * image.width, 0, y, image.width);
        const IconDirectoryEntry& entry = file->entries()[static_cast<std::size_t>(index)];
        // A cursor file stores its hot spot in the directory fields that an icon uses for planes
        // and bit count. An icon gets its centre: 16, 16 for 32 by 32.
        image.hotSpot = file->isCursor() ? host::POINT{entry.planes, entry.bitCount}
                                         : host::POINT{image.width / 2, image.height / 2};
        return true;
    } catch (const Exception&) {
        // A directory cut short.
    } catch (const std::bad_alloc&) {
        // Memory that cannot be had.
    }
    return false;
}

} // namespace zt
