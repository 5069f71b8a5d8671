/*
 * Checks the PE resource reader against files assembled in memory, so that each offset is known
 * and can be damaged on purpose. A tree of nodes becomes the bytes of a resource section, peWith
 * puts that section behind a code section, and readerOf runs the reader over the resulting stream.
 * The tests then compare the flat list of leaves, in tree order, with the labels and data the tree
 * was built from. Damaged trees are made by overwriting bytes at the offsets the builder recorded
 * by tag, after building and before wrapping, since the wrapped file shifts those offsets.
 */
#include "imaging/icons/pe_resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/imaging/icons/pe_test_files.h"

namespace zt {
namespace {

using test::namedDirectory;
using test::PeLayout;
using test::PeSection;
using test::resourceDirectory;
using test::resourceLeaf;
using test::ResourceNode;
using test::resourceOf;
using test::ResourceSection;

// The tree builder and the section header must use the same address: data entries store this
// address plus an offset, and the reader maps it back to a file position. In the files of peWith
// with the default layout, 0x3000 + n lies at 0x400 + n.
constexpr uint32_t sectionAddress = 0x3000;

// Five leaves covering the label forms: names at the type and name levels, ids at all three
// levels, and one code page of 0 beside the default 1252. Named children stand before id children
// because the section builder asserts that order.
ResourceNode sampleTree() {
    return resourceDirectory(
        0, {
               namedDirectory(u"CUSTOM", {namedDirectory(u"Readme", {resourceLeaf(1033, {'h', 'i'})})}),
               resourceOf(3, {{1, Bytes{1, 2, 3}}, {2, Bytes{4, 5}}}),
               resourceDirectory(14, {namedDirectory(u"MAIN", {resourceLeaf(1031, {9}, "", 0)}),
                                      resourceDirectory(7, {resourceLeaf(1033, {8})})}),
           });
}

// A PE file whose resource section follows a code section.
Bytes peWith(const Bytes& resources, const PeLayout& layout = {}, const std::string& name = ".rsrc") {
    // The code section in front makes the resource section's file offset differ from its virtual
    // address and from the first raw offset, so a reader that mixed them up would return wrong
    // data.
    return test::peFile({{".text", 0x1000, Bytes(16, 0xCC)}, {name, sectionAddress, resources}}, layout);
}

// A copy of an entry that no longer depends on the reader. The defaulted comparison covers all
// five members, so one vector comparison checks labels, data, code pages and order together.
struct Leaf {
    std::u16string type;
    std::u16string name;
    std::u16string language;
    Bytes data;
    uint32_t codePage;
    bool operator==(const Leaf&) const = default;
};

// What the reader found, with the data read back from where the entries say it is.
std::vector<Leaf> leavesOf(const PeResourceReader& reader, MemoryStream& stream) {
    // The buffer is allocated at the entry's stated size before the range is checked, so call this
    // only for trees with sensible sizes. An entry whose range leaves the stream keeps a buffer of
    // zeros, which then fails the comparison.
    std::vector<Leaf> leaves;
    for (int32_t i = 0; i < reader.entryCount(); ++i) {
        const PeResourceEntry* e = reader.entry(i);
        EXPECT_EQ(e->reader, &reader);
        Bytes data(e->size);
        stream.seek(e->dataPosition);
        if (e->dataPosition + e->size <= stream.size())
            stream.readInto(data.data(), int32_t(data.size()) - 1, int32_t(data.size()));
        leaves.push_back({e->type, e->name, e->language, data, e->codePage});
    }
    return leaves;
}

// Returns the reader even when the read fails, and a wrong result is recorded without stopping the
// test. Callers that index entries should therefore assert the count first.
Ref<PeResourceReader> readerOf(MemoryStream& stream, bool expected = true) {
    Ref<PeResourceReader> reader = PeResourceReader::create();
    EXPECT_EQ(reader->read(stream), expected);
    return reader;
}

TEST(PeResources, TheTreeBecomesLeavesLabelledByTypeNameAndLanguage) {
    Ref<MemoryStream> stream =
        test::streamOfBytes(peWith(test::buildResourceSection(sampleTree(), sectionAddress).bytes));
    Ref<PeResourceReader> reader = readerOf(*stream);
    // Named entries come before id entries, and ids read as their decimal text.
    const std::vector<Leaf> expected{
        {u"CUSTOM", u"Readme", u"1033", {'h', 'i'}, 1252},
        {u"3", u"1", u"1033", {1, 2, 3}, 1252},
        {u"3", u"2", u"1033", {4, 5}, 1252},
        {u"14", u"MAIN", u"1031", {9}, 0},
        {u"14", u"7", u"1033", {8}, 1252},
    };
    EXPECT_EQ(leavesOf(*reader, *stream), expected);
    EXPECT_EQ(reader->fileAlignment(), 0x200u);
    EXPECT_EQ(reader->sectionAlignment(), 0x1000u);
    EXPECT_EQ(reader->coffHeader().sectionCount, 2);
    EXPECT_EQ(reader->resourceSection().virtualAddress, sectionAddress);
    // The headers take 0x80 + 4 + 20 + 240 + 2 * 40 = 472 bytes, rounded up to 0x200. The 16 code
    // bytes go there, and the next multiple of 0x200 is 0x400.
    EXPECT_EQ(reader->resourceData(), 0x400u);

    // Entry 3 is the fourth leaf in tree order: Readme, then the two of type 3, then MAIN. A
    // lookup that finds nothing, or has no reader to search, gives null.
    EXPECT_EQ(findPeResource(reader.get(), u"14", u"MAIN"), reader->entry(3));
    EXPECT_EQ(findPeResource(reader.get(), u"14", u"main"), nullptr) << "case counts";
    EXPECT_EQ(findPeResource(reader.get(), u"3", u"9"), nullptr);
    EXPECT_EQ(findPeResource(nullptr, u"3", u"1"), nullptr);
}

TEST(PeResources, HeadersAndSectionsDecideWhetherThereIsATree) {
    const Bytes resources = test::buildResourceSection(sampleTree(), sectionAddress).bytes;
    const Bytes good = peWith(resources);
    // Overwrites bytes in a fresh copy of the good file, so cases do not affect one another. It
    // does not extend the file: the position plus the patch must stay within it.
    auto patched = [&](std::size_t at, std::vector<uint8_t> bytes) {
        Bytes out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(at));
        return out;
    };
    auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    struct Case {
        const char* what;
        Bytes file;
        bool readable;
    };
    // The cuts and patches follow the layout for a PE offset of 0x80: signature at 0x80, COFF
    // header from 0x84 to 0x98, optional header after it. Cutting at 0x90 thus leaves 12 of the 20
    // COFF bytes. The name with a suffix fills the 8-byte name field exactly.
    const Case cases[] = {
        {"well formed", good, true},
        {"no MZ", patched(0, {'Z', 'M'}), false},
        {"PE offset past the end", patched(0x3C, {0xFF, 0xFF, 0, 0}), false},
        {"no PE signature", patched(0x80, {'P', 'F'}), false},
        {"nothing after the PE word", cut(0x82), false},
        {"PE not followed by zeros", patched(0x82, {1, 0}), false},
        {"COFF header cut", cut(0x90), false},
        {"optional header cut", cut(0x84 + 20 + 50), false},
        {"no resource section", peWith(resources, {}, ".data"), false},
        {"a resource section named by the prefix", peWith(resources, {}, ".rsrc$01"), true},
        {"32-bit optional header", peWith(resources, {0x10B}), true},
        {"no optional header", peWith(resources, {0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<MemoryStream> stream = test::streamOfBytes(c.file);
        Ref<PeResourceReader> reader = readerOf(*stream, c.readable);
        if (c.readable) {
            EXPECT_EQ(reader->entryCount(), 5);
        }
    }

    // Without an optional header the alignments are the usual ones.
    Ref<MemoryStream> plain = test::streamOfBytes(peWith(resources, {0, 0x40, 0x40}));
    // With a magic of 0 the file holds no optional header, so the two 0x40 values are not written
    // anywhere and the reader has to supply 512 by itself.
    EXPECT_EQ(readerOf(*plain)->fileAlignment(), 512u);
    Ref<MemoryStream> aligned = test::streamOfBytes(peWith(resources, {0x10B, 0x40, 0x20}));
    Ref<PeResourceReader> reader = readerOf(*aligned);
    EXPECT_EQ(reader->sectionAlignment(), 0x40u);
    EXPECT_EQ(reader->fileAlignment(), 0x20u);

    // Of several resource sections the last counts; one whose data lies past the end does not.
    Ref<MemoryStream> two = test::streamOfBytes(test::peFile(
        {{".rsrc", sectionAddress, Bytes(64, 0)}, {".rsrc", sectionAddress, resources}, {".rsrc", 0x9000, {}}}));
    // The first section's zeros read as an empty directory, so finding five leaves shows that the
    // second was used. The empty third section has a raw pointer equal to the file's size.
    EXPECT_EQ(readerOf(*two)->entryCount(), 5);
}

TEST(PeResources, DamageEndsOnlyItsBranch) {
    // Each case damages one place of the tree; the leaves before and beside it stay.
    ResourceNode tree = resourceDirectory(0, {
                                                 namedDirectory(u"LOOP", {resourceDirectory(1, {}, "loop")}, "named"),
                                                 resourceOf(3, {{1, Bytes{1}}, {2, Bytes{2}}}, "icon"),
                                             });
    // LOOP holds no leaf even when undamaged, so the two leaves of type 3 are the full result in
    // each case; more would mean a loop was followed, fewer that damage had spread.
    const ResourceSection base = test::buildResourceSection(tree, sectionAddress);
    struct Case {
        const char* what;
        ResourceSection section;
        std::vector<std::u16string> labels;
    };
    // The second half of a directory entry is its target; the high bit marks a sub-directory and
    // the rest is an offset from the section's start, so 0x80000000 means the root at 0.
    ResourceSection cyclic = base; // a sub-directory that is the root again
    cyclic.putAt(cyclic.entryAt["named"] + 4, 0x80000000u, 4);
    // The tagged entry is the first in its directory, so the directory begins 16 bytes before it:
    // the entry is at 48 and its own directory at 32.
    ResourceSection selfLoop = base; // one that is itself
    selfLoop.putAt(selfLoop.entryAt["loop"] + 4, 0x80000000u | (selfLoop.entryAt["loop"] - 16), 4);
    ResourceSection longName = base; // a name running past the end
    longName.putAt(longName.nameAt["named"], 0xFFFF, 2);
    ResourceSection cutDirectory = base; // a sub-directory past the end
    cutDirectory.putAt(cutDirectory.entryAt["named"] + 4, 0x80000000u | 0x7FFFFFF0u, 4);
    const Case cases[] = {
        {"cycle to the root", cyclic, {u"3/1/1033", u"3/2/1033"}},
        {"directory in itself", selfLoop, {u"3/1/1033", u"3/2/1033"}},
        {"name past the end", longName, {u"3/1/1033", u"3/2/1033"}},
        {"directory past the end", cutDirectory, {u"3/1/1033", u"3/2/1033"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<MemoryStream> stream = test::streamOfBytes(peWith(c.section.bytes));
        Ref<PeResourceReader> reader = readerOf(*stream);
        std::vector<std::u16string> labels;
        for (int32_t i = 0; i < reader->entryCount(); ++i) {
            const PeResourceEntry* e = reader->entry(i);
            labels.push_back(e->type + u"/" + e->name + u"/" + e->language);
        }
        EXPECT_EQ(labels, c.labels);
    }

    // A name that cannot be read is named by the decimal text of the entry's value.
    ResourceNode named =
        resourceDirectory(0, {namedDirectory(u"T", {resourceDirectory(5, {resourceLeaf(9, {1})})}, "t")});
    ResourceSection unreadable = test::buildResourceSection(named, sectionAddress);
    unreadable.putAt(unreadable.nameAt["t"], 0x7FFF, 2);
    Ref<MemoryStream> stream = test::streamOfBytes(peWith(unreadable.bytes));
    Ref<PeResourceReader> reader = readerOf(*stream);
    ASSERT_EQ(reader->entryCount(), 1);
    // The value keeps the high bit that marks a name. Three directories of 24 bytes put the name
    // at 72, so the expected type is 2147483720.
    const std::string value = std::to_string(0x80000000u | unreadable.nameAt["t"]);
    EXPECT_EQ(reader->entry(0)->type, std::u16string(value.begin(), value.end()));

    // Sizes and positions past the end are kept as the file says: users check them.
    ResourceSection huge = base;
    // The size follows the 4-byte data address in the data entry. Only the count and size are
    // compared here, because leavesOf would try to allocate nearly 4 GiB.
    huge.putAt(huge.dataEntryAt["icon1"] + 4, 0xFFFFFFF0u, 4);
    Ref<MemoryStream> hugeStream = test::streamOfBytes(peWith(huge.bytes));
    Ref<PeResourceReader> hugeReader = readerOf(*hugeStream);
    ASSERT_EQ(hugeReader->entryCount(), 2);
    EXPECT_EQ(hugeReader->entry(0)->size, 0xFFFFFFF0u);
}

// A chain of directories, one id entry each, with a leaf in the deepest.
ResourceNode chain(uint32_t depth) {
    // Built from the leaf outwards, with ids equal to their level below the root. The depth must
    // be at least 1, as depth - 1 would wrap round at 0.
    ResourceNode node = resourceLeaf(depth, {7});
    for (uint32_t level = depth - 1; level >= 1; --level) node = resourceDirectory(level, {node});
    return resourceDirectory(0, {node});
}

// The last three levels give type, name and language, so eight levels yield 6, 7 and 8. At nine
// the leaf is dropped, but the read still succeeds.
TEST(PeResources, DeeperTreesShiftTheLabelsUpToEightLevels) {
    Ref<MemoryStream> deep = test::streamOfBytes(peWith(test::buildResourceSection(chain(8), sectionAddress).bytes));
    Ref<PeResourceReader> reader = readerOf(*deep);
    ASSERT_EQ(reader->entryCount(), 1);
    EXPECT_EQ(reader->entry(0)->type, u"6");
    EXPECT_EQ(reader->entry(0)->name, u"7");
    EXPECT_EQ(reader->entry(0)->language, u"8");
    Ref<MemoryStream> tooDeep = test::streamOfBytes(peWith(test::buildResourceSection(chain(9), sectionAddress).bytes));
    EXPECT_EQ(readerOf(*tooDeep)->entryCount(), 0);
}

// Directories that all point at one another without a cycle would give far more leaves than
// the file holds; the walk stops at what a genuine tree of that size could have.
TEST(PeResources, SharedSubDirectoriesCannotMultiplyTheLeaves) {
    // If followed in full, 200 middle entries sharing a directory of 200 leaves would give 40000
    // entries.
    std::vector<ResourceNode> leaves;
    for (uint32_t i = 0; i < 200; ++i) leaves.push_back(resourceLeaf(i, {1}));
    std::vector<ResourceNode> middles;
    for (uint32_t i = 0; i < 200; ++i) middles.push_back(resourceDirectory(i, {}, "m" + std::to_string(i)));
    middles[0].children = leaves;
    ResourceSection section =
        test::buildResourceSection(resourceDirectory(0, {resourceDirectory(1, middles)}), sectionAddress);
    // Every middle entry points at the first middle's directory.
    const uint32_t shared = section.bytes[section.entryAt["m0"] + 4] | section.bytes[section.entryAt["m0"] + 5] << 8;
    for (uint32_t i = 1; i < 200; ++i)
        section.putAt(section.entryAt["m" + std::to_string(i)] + 4, 0x80000000u | shared, 4);
    // The file is 10864 bytes long, so the limit checked below is 10864 / 8 + 1 = 1359 entries.
    // The lower bound requires the shared directory to be listed in full at least once.
    const Bytes file = peWith(section.bytes);
    Ref<MemoryStream> stream = test::streamOfBytes(file);
    Ref<PeResourceReader> reader = readerOf(*stream);
    EXPECT_GE(reader->entryCount(), 200);
    EXPECT_LE(reader->entryCount(), int32_t(file.size() / 8) + 1);
}

} // namespace
} // namespace zt
