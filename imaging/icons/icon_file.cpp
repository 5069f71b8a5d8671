/*
 * Reads an icon or cursor directory from a stream and turns chosen entries into pictures on
 * demand. Creation parses the directory alone and remembers where it began, so each later load
 * seeks to its entry's offset from that base on the same stream, moving the shared position.
 * Choosing an entry works on the directory's numbers without decoding any picture. The chosen
 * entry is then loaded and, if asked for, replaced by a smaller level of its own picture.
 */
#include "imaging/icons/icon_file.h"

#include <algorithm>
#include <new>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/imaging_constants.h"
#include "imaging/loading/bitmap_image_source.h"

namespace zt {

namespace {

constexpr uint16_t iconType = 1;
constexpr uint16_t cursorType = 2;
constexpr int32_t entrySize = 16;
// The directory stores 256 as 0; it is counted one short, so a 256-pixel entry is never taken
// for a fit of a 256-pixel request.
constexpr int32_t zeroSide = 255;

// An index of -1 marks a candidate not found yet, so the first entry of its kind is taken whatever
// its size.
struct Candidate {
    int32_t index = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
};

} // namespace

Ref<IconFile> IconFile::create(Stream* stream, bool ownsStream, const String& name) {
    ZT_ASSERT(stream, "IconFile without a stream");
    Ref<IconFile> file = Ref<IconFile>::adopt(new IconFile);
    file->name_ = name;
    // Stored before the first read: if a read raises, releasing the file runs teardown, which
    // frees an owned stream.
    file->stream_ = stream;
    file->ownsStream_ = ownsStream;
    file->basePosition_ = stream->position();
    const uint16_t reserved = stream->readWord();
    const uint16_t type = stream->readWord();
    const uint16_t count = stream->readWord();
    if (reserved != 0 || (type != iconType && type != cursorType) || count == 0) return file;
    file->isCursor_ = type == cursorType;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t b[entrySize];
        stream->readExact(b, entrySize);
        IconDirectoryEntry e;
        e.width = b[0];
        e.height = b[1];
        e.colorCount = b[2];
        e.reserved = b[3];
        e.planes = static_cast<uint16_t>(b[4] | b[5] << 8);
        e.bitCount = static_cast<uint16_t>(b[6] | b[7] << 8);
        // The top byte is widened to unsigned before its shift, since a value of 128 or more would
        // reach the sign bit of an int.
        e.bytesInResource = static_cast<uint32_t>(b[8] | b[9] << 8 | b[10] << 16) | static_cast<uint32_t>(b[11]) << 24;
        e.imageOffset = static_cast<uint32_t>(b[12] | b[13] << 8 | b[14] << 16) | static_cast<uint32_t>(b[15]) << 24;
        file->entries_.push_back(e);
    }
    // Set once all entries are read, so an index below count_ has an entry behind it.
    file->count_ = count;
    return file;
}

void IconFile::teardown() {
    if (ownsStream_) RefCountedObject::free(stream_);
    stream_ = nullptr;
    RefCountedObject::teardown();
}

Ref<ImageHandle> IconFile::loadEntry(int32_t n) {
    if (n < 0 || n >= count_) return nullptr;
    const int64_t at = basePosition_ + entries_[n].imageOffset;
    uint8_t signature[8];
    stream_->seek(at);
    const bool png =
        stream_->readFully(signature, 8) == 8 && std::equal(signature, signature + 8, std::begin(pngTexts::signature));
    // The signature test moved the position, and both decoders start at the entry's first byte.
    stream_->seek(at);
    try {
        if (png) return loadImage(stream_, iconTexts::iconPngEntryName, false);
        Ref<Bitmap> bitmap = decodeIconDib(*stream_);
        return bitmap ? handleFromImage(bitmap.get(), true, name_) : nullptr;
    } catch (const Exception&) {
        // A palette or mask cut short: the entry does not decode.
    } catch (const std::bad_alloc&) {
        // Pictures over the size cap, and memory that cannot be had.
    }
    return nullptr;
}

int32_t IconFile::bestEntryIndex(int32_t width, int32_t height) const {
    Candidate small, fit;
    for (int32_t i = 0; i < count_; ++i) {
        const IconDirectoryEntry& e = entries_[i];
        const Candidate c{i, e.width ? e.width : zeroSide, e.height ? e.height : zeroSide, e.bitCount};
        // An entry short on one side only, such as 16x32 for a wanted 32x32, counts as a fit. With
        // 16, 32 and 48 pixel squares of equal depth and 32x32 wanted, 16 goes to small, 32
        // becomes the fit and 48 does not replace it, so index 1 is returned.
        if (c.width < width && c.height < height) {
            if (small.index < 0 || c.width > small.width || c.height > small.height || c.bits > small.bits) small = c;
        } else if (fit.index < 0 || c.width < fit.width || c.height < fit.height || c.bits > fit.bits) {
            fit = c;
        }
    }
    return fit.index >= 0 ? fit.index : small.index;
}

Ref<ImageHandle> IconFile::bestEntry(int32_t width, int32_t height, bool stepDown) {
    // An empty directory gives index -1, which loadEntry answers with null.
    Ref<ImageHandle> handle = loadEntry(bestEntryIndex(width, height));
    if (!handle || !stepDown || width < 1 || height < 1) return handle;
    Image* last = handle->bitmap();
    int32_t level = 0;
    // A 256-pixel square with 48 wanted steps to 128 and then 64, where it stops because 64 is
    // below 96. The 64-bit product keeps a huge wanted size from overflowing.
    while (last && last->width() >= 2 * int64_t(width) && last->height() >= 2 * int64_t(height)) {
        Image* next = handle->source()->level(level + 1, nullptr, nullptr);
        // A level that is missing or no smaller ends the walk, which could otherwise repeat
        // forever.
        if (!next || (next->width() == last->width() && next->height() == last->height())) break;
        last = next;
        ++level;
    }
    if (level == 0) return handle;
    Ref<ImageHandle> smaller = handleFromImage(last, false, name_);
    if (!smaller) return handle;
    // The level belongs to the first handle's source: that handle lives as long as the new one.
    smaller->source()->attach(handle.get());
    return smaller;
}

} // namespace zt
