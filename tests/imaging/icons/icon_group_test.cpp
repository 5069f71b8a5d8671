/*
 * Exercises turning an icon group in a PE file's resources back into a standalone icon file. Each
 * test builds a resource section, wraps it in a PE file, reads it with a PeResourceReader and
 * passes the group's entry to iconGroupToIcoStream. Success is compared byte for byte with a
 * directly built icon file; failures come from patching the resource data entries and building
 * again. Both outcomes must leave the source stream at the position it had before the call.
 */
#include "imaging/icons/icon_group.h"

#include <gtest/gtest.h>

#include "tests/imaging/icons/icon_test_files.h"
#include "tests/imaging/icons/pe_test_files.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::IconEntryBytes;
using test::putLe;
using test::resourceDirectory;
using test::resourceOf;
using test::ResourceSection;

// The section is built for this address and placed at it; the two must agree, because resource
// data entries hold addresses counted from the image base, not from the section.
constexpr uint32_t sectionAddress = 0x5000;

// The group resource: header, then per icon the directory fields and the icon's id.
Bytes groupData(const std::vector<IconEntryBytes>& icons, const std::vector<uint16_t>& ids) {
    Bytes out;
    putLe(out, 0, 2);
    putLe(out, 1, 2);
    putLe(out, icons.size(), 2);
    // An entry takes 14 bytes, ending in a 2-byte id where an icon file has a 4-byte offset. ids
    // must be at least as long as icons.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const IconEntryBytes& e = icons[i];
        out.insert(out.end(), {e.width, e.height, e.colorCount, 0});
        putLe(out, e.planes, 2);
        putLe(out, e.bitCount, 2);
        putLe(out, 0xDEAD, 4); // bytes in resource: the icon's own size counts instead
        putLe(out, ids[i], 2);
    }
    return out;
}

// Keeps every stage of one built file, so that a test can patch the section and build again.
// Copies share the stream and the reader through their Refs.
struct GroupFile {
    ResourceSection section;
    Bytes file;
    Ref<MemoryStream> stream;
    Ref<PeResourceReader> reader;

    const PeResourceEntry* group() const { return findPeResource(reader.get(), iconGroupResourceType, u"1"); }
    // Must run again after each change to section, since the file, the stream and the reader's
    // entries all come from the bytes as they were. group() needs it to have run first.
    void build() {
        file = test::peFile({{".rsrc", sectionAddress, section.bytes}});
        stream = test::streamOfBytes(file);
        reader = PeResourceReader::create();
        EXPECT_TRUE(reader->read(*stream));
    }
};

// Icons 4 and 6 (a DIB and a PNG), and group 1 naming them in the order given.
GroupFile groupFile(const std::vector<IconEntryBytes>& icons, const std::vector<uint16_t>& ids) {
    GroupFile g;
    // The labels "icon" and "group" plus the id become the keys of dataEntryAt, such as "icon6"
    // and "group1". The ids passed in change only what the group names; the icons stay 4 and 6.
    g.section = test::buildResourceSection(
        resourceDirectory(0, {resourceOf(3, {{4, icons[0].image}, {6, icons[1].image}}, "icon"),
                              resourceOf(14, {{1, groupData(icons, ids)}}, "group")}),
        sectionAddress);
    g.build();
    return g;
}

std::vector<IconEntryBytes> sampleIcons() {
    return {{16, 16, 0, 1, 32, test::iconImage32(16, 16, 0xFF0000FF)},
            {0, 0, 0, 1, 32, test::pngFile(test::makePngPicture(3, 2, 6, 8))}};
}

TEST(IconGroups, AGroupBecomesTheIconFileOfItsIcons) {
    const std::vector<IconEntryBytes> icons = sampleIcons();
    GroupFile g = groupFile(icons, {4, 6});
    g.stream->seek(17);
    Ref<MemoryStream> out = MemoryStream::create();
    ASSERT_TRUE(iconGroupToIcoStream(g.stream.get(), out.get(), g.group()));
    // Equality also shows that the false length 0xDEAD was replaced by the real size of each icon.
    EXPECT_EQ(test::streamBytes(*out), test::iconDirectoryFile(1, icons));
    EXPECT_EQ(g.stream->position(), 17);

    // In another order the directory and the data follow it.
    GroupFile reversed = groupFile(icons, {6, 4});
    Ref<MemoryStream> second = MemoryStream::create();
    ASSERT_TRUE(iconGroupToIcoStream(reversed.stream.get(), second.get(), reversed.group()));
    std::vector<IconEntryBytes> swapped{icons[1], icons[0]};
    // The sides come from the group's entries, which kept their order, while the images follow the
    // ids. The first entry is thus 16 x 16 with the PNG data, and the second has sides of 0 with
    // the DIB.
    swapped[0].width = swapped[0].height = 16;
    swapped[1].width = swapped[1].height = 0;
    EXPECT_EQ(test::streamBytes(*second), test::iconDirectoryFile(1, swapped));
}

TEST(IconGroups, WhatCannotBeRebuiltGivesFalse) {
    const std::vector<IconEntryBytes> icons = sampleIcons();
    struct Case {
        const char* what;
        GroupFile file;
    };
    // No icon has the id 5, so the second entry leads nowhere although the first is good.
    GroupFile missing = groupFile(icons, {4, 5});
    GroupFile iconPastEnd = groupFile(icons, {4, 6});
    // A data entry starts with the address of its data, and the size follows at + 4. Here only the
    // size is changed, so the data begins in the file but runs beyond it.
    iconPastEnd.section.putAt(iconPastEnd.section.dataEntryAt["icon6"] + 4, 0x7FFFFFFF, 4);
    iconPastEnd.build();
    GroupFile iconBeforeStart = groupFile(icons, {4, 6});
    // 0x10 lies below the section's 0x5000, so taking the section's address from it gives a
    // negative distance.
    iconBeforeStart.section.putAt(iconBeforeStart.section.dataEntryAt["icon4"], 0x10, 4);
    iconBeforeStart.build();
    GroupFile groupPastEnd = groupFile(icons, {4, 6});
    groupPastEnd.section.putAt(groupPastEnd.section.dataEntryAt["group1"] + 4, 0xFFFFFFFF, 4);
    groupPastEnd.build();
    GroupFile countPastGroup = groupFile(icons, {4, 6});
    // Size 20 covers the 6-byte header and one 14-byte entry, while the count in the header still
    // says 2.
    countPastGroup.section.putAt(countPastGroup.section.dataEntryAt["group1"] + 4, 6 + 14, 4); // room for one icon
    countPastGroup.build();
    // A group naming one icon over and over, more bytes than the whole file.
    const std::vector<IconEntryBytes> repeated(200, icons[0]);
    GroupFile oneIconOverAndOver;
    oneIconOverAndOver.section = test::buildResourceSection(
        resourceDirectory(0, {resourceOf(3, {{4, icons[0].image}}),
                              resourceOf(14, {{1, groupData(repeated, std::vector<uint16_t>(200, 4))}})}),
        sectionAddress);
    oneIconOverAndOver.build();
    // Guards the premise: each of the 200 entries is valid alone, and only their sum exceeds the
    // file.
    ASSERT_LT(oneIconOverAndOver.file.size(), 200 * icons[0].image.size());
    const Case cases[] = {
        {"a missing icon", missing},
        {"one icon over and over", oneIconOverAndOver},
        {"an icon past the end", iconPastEnd},
        {"an icon before the file", iconBeforeStart},
        {"the group past the end", groupPastEnd},
        {"more icons than the group holds", countPastGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A position other than 0 shows that it is restored after a failure too, not merely
        // rewound.
        c.file.stream->seek(3);
        Ref<MemoryStream> out = MemoryStream::create();
        EXPECT_FALSE(iconGroupToIcoStream(c.file.stream.get(), out.get(), c.file.group()));
        EXPECT_EQ(c.file.stream->position(), 3);
    }

    // An intact file, so each false below is due to the one wrong argument: an icon's entry in
    // place of a group's, or a null.
    GroupFile g = groupFile(icons, {4, 6});
    Ref<MemoryStream> out = MemoryStream::create();
    EXPECT_FALSE(
        iconGroupToIcoStream(g.stream.get(), out.get(), findPeResource(g.reader.get(), iconResourceType, u"4")));
    EXPECT_FALSE(iconGroupToIcoStream(nullptr, out.get(), g.group()));
    EXPECT_FALSE(iconGroupToIcoStream(g.stream.get(), nullptr, g.group()));
    EXPECT_FALSE(iconGroupToIcoStream(g.stream.get(), out.get(), nullptr));
}

} // namespace
} // namespace zt
