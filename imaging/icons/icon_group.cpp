#include "imaging/icons/icon_group.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/text/numbers.h"
#include "imaging/bmp/bmp_decoder.h"

namespace zt {

namespace {

constexpr int64_t headerSize = 6;
constexpr int64_t groupEntrySize = 14;
constexpr int64_t fileEntrySize = 16;

// Puts the stream back where it was when the guard goes.
class PositionKeeper {
public:
    explicit PositionKeeper(Stream& stream)
        : stream_(stream)
        , position_(stream.position()) {}
    ~PositionKeeper() { stream_.seek(position_); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    Stream& stream_;
    int64_t position_;
};

// The entry's data lies wholly inside a stream of that size.
bool insideStream(const PeResourceEntry& entry, int64_t size) {
    return entry.dataPosition >= 0 && entry.dataPosition <= size && entry.size <= size - entry.dataPosition;
}

// What findPeResource gives for each name among the single icons, found in one pass: a group
// may name thousands of icons.
std::unordered_map<String, const PeResourceEntry*> singleIcons(const PeResourceReader* reader) {
    std::unordered_map<String, const PeResourceEntry*> byName;
    for (int32_t i = 0; reader && i < reader->entryCount(); ++i) {
        const PeResourceEntry* e = reader->entry(i);
        if (e->type == iconResourceType) byName.try_emplace(e->name, e);
    }
    return byName;
}

} // namespace

bool iconGroupToIcoStream(Stream* pe, Stream* output, const PeResourceEntry* group) {
    if (!pe || !output || !group || group->type != iconGroupResourceType) return false;
    PositionKeeper keep(*pe);
    const int64_t size = pe->size();
    if (!insideStream(*group, size) || group->size < headerSize) return false;

    pe->seek(group->dataPosition);
    const uint16_t reserved = pe->readWord();
    const uint16_t type = pe->readWord();
    const uint16_t count = pe->readWord();
    if (headerSize + count * groupEntrySize > group->size) return false;
    output->writeWord(reserved);
    output->writeWord(type);
    output->writeWord(count);

    // The icons of a genuine group are resources of their own, so together they are never
    // larger than the file; a group naming one icon over and over could otherwise make an
    // output far beyond the file's size (and beyond the 32-bit offsets).
    int64_t offset = headerSize + count * fileEntrySize;
    int64_t iconBytes = 0;
    std::vector<const PeResourceEntry*> icons;
    const std::unordered_map<String, const PeResourceEntry*> iconsByName = singleIcons(group->reader);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t entry[groupEntrySize];
        if (pe->readFully(entry, groupEntrySize) != groupEntrySize) return false;
        const uint16_t id = static_cast<uint16_t>(entry[12] | entry[13] << 8);
        const auto found = iconsByName.find(intToStr(id));
        const PeResourceEntry* icon = found == iconsByName.end() ? nullptr : found->second;
        if (!icon || !insideStream(*icon, size)) return false;
        iconBytes += icon->size;
        if (iconBytes > size || offset + icon->size > UINT32_MAX) return false;
        // Width, height, colour count, reserved, planes and bit count as the group gives them.
        for (int32_t b = 0; b < 8; ++b) output->writeByte(entry[b]);
        output->writeUInt32(icon->size);
        output->writeUInt32(static_cast<uint32_t>(offset));
        offset += icon->size;
        icons.push_back(icon);
    }
    for (const PeResourceEntry* icon : icons) {
        pe->seek(icon->dataPosition);
        if (output->copyFrom(*pe, icon->size) != icon->size) return false;
    }
    return true;
}

} // namespace zt
