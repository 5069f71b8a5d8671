/*
 * Reads icon groups and strings out of the bytes of a PE file without loading it as a module. Each
 * call copies the bytes into a stream and parses the resource tree afresh, so no state is kept
 * between calls. The entry found in the tree then gives the place in the stream from which the
 * icon file is rebuilt or the string is read. Bytes that cannot be parsed end in a failure answer.
 */
#include "platform/icons/module_resource_decoder.h"

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "foundation/text/numbers.h"
#include "imaging/icons/icon_group.h"
#include "imaging/icons/icon_locations.h"
#include "imaging/icons/pe_resources.h"

namespace zt {

namespace {

// RT_STRING: strings come in blocks of 16, string id s in block s / 16 + 1 at place s % 16, each
// a length and that many UTF-16 units.
constexpr const char16_t* stringResourceType = u"6";
constexpr uint32_t stringsPerBlock = 16;

// The file in a stream of its own and its resource tree; false for bytes that are no PE file.
struct Module {
    Ref<MemoryStream> stream = MemoryStream::create();
    Ref<PeResourceReader> reader = PeResourceReader::create();

    bool read(const uint8_t* data, std::size_t size) {
        // Refusing size 0 also keeps size - 1 below from becoming negative.
        if (!data || size == 0 || size > static_cast<std::size_t>(MemoryStream::maximumSize)) return false;
        // Stays false unless the reader gets through, so a decoding that breaks off counts as not
        // read.
        bool read = false;
        tryDecode([&] {
            stream->writeFrom(data, static_cast<int32_t>(size) - 1, static_cast<int32_t>(size));
            read = reader->read(*stream);
        });
        return read;
    }
};

} // namespace

int32_t ModuleResourceDecoder::iconGroupCount(const uint8_t* data, std::size_t size) {
    Module module;
    // -1 means the bytes could not be read as a module, 0 a readable module without icon groups.
    if (!module.read(data, size)) return -1;
    int32_t count = 0;
    for (int32_t i = 0; i < module.reader->entryCount(); ++i)
        if (module.reader->entry(i)->type == iconGroupResourceType) ++count;
    return count;
}

bool ModuleResourceDecoder::iconGroup(const uint8_t* data, std::size_t size, int32_t index,
                                      std::vector<uint8_t>& iconFile) {
    Module module;
    if (!module.read(data, size)) return false;
    // An index from 0 up is a position among the groups, a negative one names a resource: -5 looks
    // for "5". The negation is done in 64 bits because the smallest 32-bit number has no positive
    // counterpart.
    const PeResourceEntry* group =
        index >= 0 ? findIconGroup(module.reader.get(), false, {}, index)
                   : findIconGroup(module.reader.get(), true, intToStr(static_cast<int32_t>(-int64_t(index))), 0);
    if (!group) return false;
    Ref<MemoryStream> out = MemoryStream::create();
    bool rebuilt = false;
    if (!tryDecode([&] { rebuilt = iconGroupToIcoStream(module.stream.get(), out.get(), group); }) || !rebuilt)
        return false;
    // The caller's vector is replaced only here, so a failure leaves it as it was.
    iconFile.assign(out->memory(), out->memory() + out->size());
    return true;
}

bool ModuleResourceDecoder::string(const uint8_t* data, std::size_t size, uint32_t id, std::u16string& text) {
    Module module;
    if (!module.read(data, size)) return false;
    // Id 37 lies in block 37 / 16 + 1 = 3, at place 37 % 16 = 5.
    const PeResourceEntry* block = findPeResource(module.reader.get(), stringResourceType,
                                                  intToStr(static_cast<int32_t>(id / stringsPerBlock + 1)));
    if (!block) return false;
    // The block must lie within the file before its size is used to allocate the buffer.
    if (block->size == 0 || block->dataPosition < 0 || block->dataPosition + block->size > module.stream->size())
        return false;
    Bytes bytes(block->size);
    module.stream->seek(block->dataPosition);
    if (module.stream->readFully(bytes.data(), static_cast<int32_t>(bytes.size())) != int32_t(bytes.size()))
        return false;
    std::size_t at = 0;
    // The block has no table of offsets, so each string before the wanted one must be stepped over
    // by its length. An unused place still takes the 2 bytes of a zero length.
    for (uint32_t place = 0; place < stringsPerBlock; ++place) {
        if (at + 2 > bytes.size()) return false;
        // The length counts UTF-16 units, low byte first: 3 units take 6 bytes, so with the length
        // itself the next string starts 8 bytes further on.
        const std::size_t length = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        if (at + 2 * length > bytes.size()) return false;
        if (place == id % stringsPerBlock) {
            text.clear();
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(static_cast<char16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8));
            // An empty string cannot be told from an unused place, so it counts as not found; text
            // has been cleared by then.
            return !text.empty();
        }
        at += 2 * length;
    }
    return false;
}

} // namespace zt
