/*
 * Reads a PE file's headers, finds its resource section and flattens the resource tree into a list
 * of entries. PeResourceReader::read checks the signatures, scans the section table and then
 * starts Walk at the root directory; Walk recurses and adds one PeResourceEntry to the reader for
 * each leaf it can read. Errors in the headers make read fail, while errors in the tree are caught
 * within their branch. The data itself is not loaded: entries record where it lies in the file.
 */
#include "imaging/icons/pe_resources.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/core/errors.h"
#include "imaging/bmp/bmp_decoder.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

constexpr uint16_t mzSignature = 0x5A4D;
constexpr int64_t peOffsetField = 0x3C;
constexpr uint16_t peSignature = 0x4550;
constexpr uint16_t pe32Magic = 0x10B;
// The optional header's standard part, then the rest of the 32-bit or the 64-bit layout, as far
// as they are read; the alignments sit at the same place in both.
constexpr int32_t optionalHeaderStart = 24;
constexpr int32_t optionalHeaderRest32 = 72;
constexpr int32_t optionalHeaderRest64 = 84;
constexpr int32_t sectionAlignmentField = 32;
constexpr int32_t fileAlignmentField = 36;
constexpr int32_t sectionHeaderSize = 40;
constexpr int32_t directoryHeaderSize = 16;
constexpr int32_t directoryEntrySize = 8;
// In a directory entry this bit marks the first field as an offset to a name and the second as an
// offset to a sub-directory; the other 31 bits are the offset from the section's start.
constexpr uint32_t highBit = 0x80000000u;

// Little-endian whatever the host's byte order; the caller makes sure that at + 1 lies inside the
// buffer.
uint16_t wordAt(const uint8_t* b, int32_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Each byte is widened to unsigned before the shift, since a high byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t dwordAt(const uint8_t* b, int32_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Works on the unsigned value, so 0xFFFFFFFF becomes "4294967295" and not a negative number.
String decimalText(uint32_t value) {
    const std::string digits = std::to_string(value);
    return String(digits.begin(), digits.end());
}

// A name that fills its eight bytes has no terminating zero; the search then stops at name + 8 and
// the whole field is taken.
bool isResourceSectionName(const uint8_t (&name)[8]) {
    const std::string text(reinterpret_cast<const char*>(name), std::find(name, name + 8, 0) - name);
    return text == iconTexts::resourceSectionName || text.starts_with(iconTexts::resourceSectionPrefix);
}

PeSectionHeader parseSectionHeader(const uint8_t* b) {
    PeSectionHeader h;
    std::copy(b, b + 8, h.name);
    h.virtualSize = dwordAt(b, 8);
    h.virtualAddress = dwordAt(b, 12);
    h.rawDataSize = dwordAt(b, 16);
    h.rawDataPointer = dwordAt(b, 20);
    h.relocationsPointer = dwordAt(b, 24);
    h.lineNumbersPointer = dwordAt(b, 28);
    h.relocationCount = wordAt(b, 32);
    h.lineNumberCount = wordAt(b, 34);
    h.characteristics = dwordAt(b, 36);
    return h;
}

} // namespace

// The walk follows sub-directory offsets that the file gives, so a damaged tree could lead it in
// circles or fan out to far more entries than the file holds: a directory met again on the
// current path, one nested past the limit, and any entry beyond what the file's bytes can hold
// end the walk of their branch.
class PeResourceReader::Walk {
public:
    // Copies the section's start from the reader, so resourceData_ must be set before a Walk is
    // made. A stream of 800 bytes allows 101 entries.
    Walk(PeResourceReader& reader, Stream& stream)
        : reader_(reader)
        , stream_(stream)
        , section_(reader.resourceData_)
        , entryBudget_(stream.size() / directoryEntrySize + 1) {}

    // The labels move up one place per level. Type "3" at depth 1 calls directory("", "3"), name
    // "1" at depth 2 calls directory("3", "1"), and a leaf "1033" at depth 3 becomes type "3",
    // name "1", language "1033". A leaf met earlier has an empty type.
    void directory(uint32_t offset, const String& outer, const String& inner, int32_t depth) {
        // Checks the directories now open, not those finished, so two branches may share a
        // sub-directory; the entry budget bounds the repeated work.
        if (depth > iconTexts::maxResourceTreeDepth || std::find(path_.begin(), path_.end(), offset) != path_.end())
            return;
        path_.push_back(offset);
        try {
            const int64_t start = section_ + offset;
            uint8_t header[directoryHeaderSize];
            stream_.seek(start);
            stream_.readExact(header, directoryHeaderSize);
            // The header counts named entries and id entries separately; they follow each other in
            // one array.
            const int32_t count = wordAt(header, 12) + wordAt(header, 14);
            for (int32_t i = 0; i < count && entryBudget_ > 0; ++i) {
                --entryBudget_;
                uint8_t entry[directoryEntrySize];
                // The position is computed anew for each entry, because reading a name, a leaf or
                // a sub-directory moves the stream.
                stream_.seek(start + directoryHeaderSize + int64_t(i) * directoryEntrySize);
                stream_.readExact(entry, directoryEntrySize);
                const uint32_t target = dwordAt(entry, 4);
                const String name = entryName(dwordAt(entry, 0));
                if (target & highBit)
                    directory(target & ~highBit, inner, name, depth + 1);
                else
                    dataEntry(target, outer, inner, name);
            }
        } catch (const StreamReadError&) {
            // A directory cut short ends this branch; its siblings go on.
        }
        // Reached after a short read too, since the catch above ends inside this call; path_
        // therefore matches the open directories again.
        path_.pop_back();
    }

private:
    // The UTF-16 name an entry points to when it has one, else the decimal text of its value.
    String entryName(uint32_t value) {
        // An id such as 14 becomes "14". An unreadable or empty name falls back to the whole
        // value, high bit included: 0x80000010 gives "2147483664".
        if (!(value & highBit)) return decimalText(value);
        String text;
        const int64_t at = section_ + (value & ~highBit);
        try {
            stream_.seek(at);
            const uint16_t length = stream_.readWord();
            Bytes units(std::size_t(length) * 2);
            // A length reaching past the stream's end is rejected before reading, so a name is
            // taken whole or not at all.
            if (at + 2 + int64_t(units.size()) <= stream_.size() &&
                stream_.readFully(units.data(), int32_t(units.size())) == int32_t(units.size()))
                for (std::size_t i = 0; i < length; ++i)
                    text.push_back(static_cast<Char>(units[2 * i] | units[2 * i + 1] << 8));
        } catch (const StreamReadError&) {
            // A name that cannot be read counts as none.
        }
        return text.empty() ? decimalText(value) : text;
    }

    void dataEntry(uint32_t offset, const String& type, const String& name, const String& language) {
        uint8_t data[16];
        stream_.seek(section_ + offset);
        // Read before the entry is made, so a record cut short adds nothing to the list; the error
        // ends the directory that holds it.
        stream_.readExact(data, 16);
        Ref<PeResourceEntry> entry = Ref<PeResourceEntry>::adopt(new PeResourceEntry);
        entry->reader = &reader_;
        entry->type = type;
        entry->name = name;
        entry->language = language;
        // The record gives a virtual address, turned here into a file position: address 0x5100 in
        // a section at 0x5000 whose raw data starts at 0x2000 gives 0x2100. The 64-bit sum lets an
        // address below the section come out negative instead of wrapping round.
        entry->dataPosition =
            int64_t(reader_.resourceData_) + dwordAt(data, 0) - reader_.resourceSection_.virtualAddress;
        entry->size = dwordAt(data, 4);
        entry->codePage = dwordAt(data, 8);
        reader_.entries_->add(entry.detach());
    }

    PeResourceReader& reader_;
    Stream& stream_;
    int64_t section_;
    // Every entry of a genuine tree has bytes of its own, so it never holds more than this.
    int64_t entryBudget_;
    // Offsets of the directories from the root down to the current one.
    std::vector<uint32_t> path_;
};

// The cached object is freed just when the entry owns it; otherwise its user stays responsible for
// it.
void PeResourceEntry::teardown() {
    if (ownsObject) RefCountedObject::free(ownedObject);
    ownedObject = nullptr;
    RefCountedObject::teardown();
}

Ref<PeResourceReader> PeResourceReader::create() {
    return Ref<PeResourceReader>::adopt(new PeResourceReader);
}

void PeResourceReader::teardown() {
    entries_->clear();
    entries_.reset();
    RefCountedObject::teardown();
}

// Header fields are stored as they are read, so they may be partly filled after a false answer.
bool PeResourceReader::read(Stream& stream) {
    const int64_t size = stream.size();
    bool found = false;
    try {
        stream.seek(0);
        if (stream.readWord() != mzSignature) return false;
        stream.seek(peOffsetField);
        const int64_t peOffset = stream.readUInt32();
        if (peOffset > size) return false;
        stream.seek(peOffset);
        // The order matters: the first readWord moves past "PE", remaining then makes sure more
        // than two bytes follow, and the second readWord takes the two zero bytes that complete
        // the signature.
        if (stream.readWord() != peSignature || stream.remaining() <= 2 || stream.readWord() != 0) return false;

        coffPosition_ = stream.position();
        uint8_t coff[20];
        stream.readExact(coff, 20);
        coff_ = {wordAt(coff, 0),   wordAt(coff, 2),  dwordAt(coff, 4), dwordAt(coff, 8),
                 dwordAt(coff, 12), wordAt(coff, 16), wordAt(coff, 18)};

        const int64_t optionalStart = stream.position();
        if (coff_.optionalHeaderSize > 0) {
            uint8_t optional[optionalHeaderStart + optionalHeaderRest64];
            stream.readExact(optional, optionalHeaderStart);
            // The magic number tells the 32-bit layout from the other. Without an optional header
            // the alignments keep their defaults of 512 and 4096.
            const int32_t rest = wordAt(optional, 0) == pe32Magic ? optionalHeaderRest32 : optionalHeaderRest64;
            stream.readExact(optional + optionalHeaderStart, rest);
            sectionAlignment_ = dwordAt(optional, sectionAlignmentField);
            fileAlignment_ = dwordAt(optional, fileAlignmentField);
        }

        // Counted from the declared header size, not from the current position, because the read
        // above may stop before the optional header ends.
        const int64_t sectionsStart = optionalStart + coff_.optionalHeaderSize;
        for (int32_t i = 0; i < coff_.sectionCount; ++i) {
            const int64_t at = sectionsStart + int64_t(i) * sectionHeaderSize;
            uint8_t header[sectionHeaderSize];
            stream.seek(at);
            stream.readExact(header, sectionHeaderSize);
            PeSectionHeader section = parseSectionHeader(header);
            if (!isResourceSectionName(section.name) || section.rawDataPointer >= size) continue;
            // The loop goes on after a match, so with several matching sections the last one is
            // used.
            resourceSection_ = section;
            resourceSectionPosition_ = at;
            resourceData_ = section.rawDataPointer;
            found = true;
        }
    } catch (const StreamReadError&) {
        return false;
    }
    if (!found) return false;
    stream.seek(resourceData_);
    // The root directory lies at offset 0 of the section and counts as depth 1. Short reads in the
    // tree are handled inside the walk, so this may stand outside the try block.
    Walk(*this, stream).directory(0, {}, {}, 1);
    return true;
}

// Scans the list from the front on each call, so the cost grows with the number of entries. The
// result stays owned by the reader.
PeResourceEntry* findPeResource(const PeResourceReader* reader, const String& type, const String& name) {
    if (!reader) return nullptr;
    for (int32_t i = 0; i < reader->entryCount(); ++i) {
        PeResourceEntry* e = reader->entry(i);
        if (e->type == type && e->name == name) return e;
    }
    return nullptr;
}

} // namespace zt
