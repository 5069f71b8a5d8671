#pragma once
// Icon and cursor files: the directory read from a stream, the entry that best fits a wanted
// size, and its picture, from a PNG entry through the loader registry or from a bitmap with its
// AND mask.
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/loading/image_loader.h"

namespace zt {

// One 16-byte directory entry.
struct IconDirectoryEntry {
    uint8_t width = 0;  // 0 for 256
    uint8_t height = 0; // 0 for 256
    uint8_t colorCount = 0;
    uint8_t reserved = 0;
    uint16_t planes = 0;   // a cursor's hot-spot x
    uint16_t bitCount = 0; // a cursor's hot-spot y
    uint32_t bytesInResource = 0;
    uint32_t imageOffset = 0; // from the header
};

class IconFile : public RefCountedObject {
public:
    // Reads the directory at the stream's position; a header that is not an icon or cursor
    // header gives an empty file. A stream that ends early raises StreamReadError. ownsStream:
    // the file takes over the caller's reference and frees the stream with itself (also when
    // create raises). A null stream is an assertion.
    static Ref<IconFile> create(Stream* stream, bool ownsStream, const String& name);

    const String& name() const { return name_; }
    Stream* stream() const { return stream_; }
    bool ownsStream() const { return ownsStream_; }
    int64_t basePosition() const { return basePosition_; }
    bool isCursor() const { return isCursor_; }
    int32_t count() const { return count_; }
    const std::vector<IconDirectoryEntry>& entries() const { return entries_; }

    // The picture of entry n; null for n outside the directory or data that does not decode.
    Ref<ImageHandle> loadEntry(int32_t n);
    // The entry bestEntry loads for a wanted size, -1 for an empty directory. Sides count 0 as
    // 255. Of the entries smaller than wanted both ways the largest is kept, of the others the
    // smallest, each replaced by a later one of a higher bit count too; the second kind wins.
    int32_t bestEntryIndex(int32_t width, int32_t height) const;
    // The best entry's picture; with stepDown, halved through its size levels while it stays at
    // least twice the wanted size both ways.
    Ref<ImageHandle> bestEntry(int32_t width, int32_t height, bool stepDown);

protected:
    void teardown() override;

private:
    IconFile() = default;

    String name_;
    Stream* stream_ = nullptr;
    bool ownsStream_ = false;
    int64_t basePosition_ = 0;
    bool isCursor_ = false;
    int32_t count_ = 0;
    std::vector<IconDirectoryEntry> entries_;
};

} // namespace zt
