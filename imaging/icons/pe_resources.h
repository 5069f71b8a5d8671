#pragma once
// The resource tree of a PE file (an executable or library) read from a stream into a flat list
// of leaves, each labelled with its type, name and language as the standard three-level tree
// gives them. Ids are kept as their decimal text, so the standard types read as their numbers.
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

// The type texts of icon groups (RT_GROUP_ICON) and of the single icons they name (RT_ICON).
inline constexpr const char16_t* iconGroupResourceType = u"14";
inline constexpr const char16_t* iconResourceType = u"3";

struct CoffHeader {
    uint16_t machine = 0;
    uint16_t sectionCount = 0;
    uint32_t timeStamp = 0;
    uint32_t symbolTable = 0;
    uint32_t symbolCount = 0;
    uint16_t optionalHeaderSize = 0;
    uint16_t characteristics = 0;
};

struct PeSectionHeader {
    uint8_t name[8] = {};
    uint32_t virtualSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t rawDataSize = 0;
    uint32_t rawDataPointer = 0;
    uint32_t relocationsPointer = 0;
    uint32_t lineNumbersPointer = 0;
    uint16_t relocationCount = 0;
    uint16_t lineNumberCount = 0;
    uint32_t characteristics = 0;
};

class PeResourceReader;

class PeResourceEntry : public RefCountedObject {
public:
    // Freed with the entry when owned; filled by users that cache what they made of the data.
    RefCountedObject* ownedObject = nullptr;
    bool ownsObject = false;
    // The reader the entry belongs to (it owns the entry).
    PeResourceReader* reader = nullptr;
    String type;
    String language;
    String name;
    // Where the data lies in the file; a damaged file may put it anywhere, even before 0.
    int64_t dataPosition = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;

protected:
    void teardown() override;
};

class PeResourceReader : public RefCountedObject {
public:
    static Ref<PeResourceReader> create();

    // False without the signatures, with short headers or without a resource section. A damaged
    // tree ends the walk of its branch: the entries found so far stay and the answer is true.
    // The stream is not kept.
    bool read(Stream& stream);
    int32_t entryCount() const { return entries_->count(); }
    PeResourceEntry* entry(int32_t i) const { return static_cast<PeResourceEntry*>(entries_->get(i)); }

    const CoffHeader& coffHeader() const { return coff_; }
    int64_t coffPosition() const { return coffPosition_; }
    const PeSectionHeader& resourceSection() const { return resourceSection_; }
    int64_t resourceSectionPosition() const { return resourceSectionPosition_; }
    uint32_t resourceData() const { return resourceData_; }
    uint32_t fileAlignment() const { return fileAlignment_; }
    uint32_t sectionAlignment() const { return sectionAlignment_; }

protected:
    void teardown() override;

private:
    PeResourceReader() = default;
    class Walk;

    CoffHeader coff_;
    int64_t coffPosition_ = 0;
    PeSectionHeader resourceSection_;
    int64_t resourceSectionPosition_ = 0;
    uint32_t resourceData_ = 0;
    uint32_t fileAlignment_ = 512;
    uint32_t sectionAlignment_ = 4096;
    Ref<ObjectList> entries_ = Ref<ObjectList>::adopt(new ObjectList);
};

// The first entry whose type and name equal the texts (case-sensitive), or null.
PeResourceEntry* findPeResource(const PeResourceReader* reader, const String& type, const String& name);

} // namespace zt
