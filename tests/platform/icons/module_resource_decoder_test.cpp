/*
 * Checks the decoder that reads icon groups and strings from a module held in memory. The modules
 * are built by test helpers, so their ids and block layout are known, and the decoder gets the
 * bytes and their size with each call. A number from zero up picks an icon group by position and a
 * negative one by id, while a string is found by its id alone.
 */
#include "platform/icons/module_resource_decoder.h"

#include <gtest/gtest.h>

#include "tests/imaging/icons/icon_library_files.h"

namespace zt {
namespace {

using test::putLe;

class ModuleResources : public ::testing::Test {
protected:
    // Groups with ids 4 and 2; strings 0, 15 (block 1) and 16 (block 2).
    const Bytes library_ = test::iconLibraryFile({{4, {{16, 0xFFFF0000}}}, {2, {{16, 0xFF00FF00}, {32, 0xFF0000FF}}}},
                                                 {{0, u"zero"}, {15, u"fifteen"}, {16, u"sixteen"}});
    ModuleResourceDecoder decoder_;

    // An icon file starts with a header of six bytes whose last two hold the number of images, low
    // byte first. The low byte is enough for these small groups, and -1 means that there is no
    // whole header.
    int32_t entriesOf(const std::vector<uint8_t>& iconFile) { return iconFile.size() < 6 ? -1 : iconFile[4]; }
};

TEST_F(ModuleResources, IconGroupsAreCountedAndRebuiltByOrdinalOrId) {
    EXPECT_EQ(decoder_.iconGroupCount(library_.data(), library_.size()), 2);
    std::vector<uint8_t> iconFile;
    // Positions follow the order in the file, not the ids: position 1 is group 2 with its two
    // images. Sorted by id it would be group 4, with one.
    ASSERT_TRUE(decoder_.iconGroup(library_.data(), library_.size(), 1, iconFile));
    EXPECT_EQ(entriesOf(iconFile), 2);
    ASSERT_TRUE(decoder_.iconGroup(library_.data(), library_.size(), -4, iconFile));
    EXPECT_EQ(entriesOf(iconFile), 1);
    EXPECT_FALSE(decoder_.iconGroup(library_.data(), library_.size(), 2, iconFile));
    EXPECT_FALSE(decoder_.iconGroup(library_.data(), library_.size(), -3, iconFile));
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated into an id.
    // It must fail like any unknown id.
    EXPECT_FALSE(decoder_.iconGroup(library_.data(), library_.size(), INT32_MIN, iconFile));

    const Bytes text{'n', 'o', ' ', 'P', 'E'};
    // -1 means that the bytes are no module. A module without icon groups gives 0, as the last
    // test shows.
    EXPECT_EQ(decoder_.iconGroupCount(text.data(), text.size()), -1);
    EXPECT_EQ(decoder_.iconGroupCount(nullptr, 0), -1);
    EXPECT_FALSE(decoder_.iconGroup(text.data(), text.size(), 0, iconFile));
}

TEST_F(ModuleResources, StringsComeFromTheirBlocks) {
    std::u16string text;
    const struct {
        uint32_t id;
        const char16_t* text;
    } cases[] = {{0, u"zero"}, {15, u"fifteen"}, {16, u"sixteen"}, {1, nullptr}, {17, nullptr}, {32, nullptr}};
    // Ids 1 and 17 fall in blocks that exist but are empty at that place, while 32 would need a
    // third block. The old text shows that a found string replaces it.
    for (const auto& c : cases) {
        text = u"old";
        EXPECT_EQ(decoder_.string(library_.data(), library_.size(), c.id, text), c.text != nullptr) << c.id;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST_F(ModuleResources, ABlockCutShortHoldsNoStrings) {
    // Block 1: string 0 claims 200 units the block does not have; string 1 follows it.
    Bytes block;
    // The length counts 16-bit units, so 200 claims 400 bytes where only the 6 bytes of abc
    // follow.
    putLe(block, 200, 2);
    for (char16_t c : std::u16string(u"abc")) putLe(block, c, 2);
    const Bytes file = test::peFile(
        {{".rsrc", 0x2000,
          test::buildResourceSection(test::resourceDirectory(0, {test::resourceOf(6, {{1, block}})}), 0x2000).bytes}});
    std::u16string text;
    EXPECT_FALSE(decoder_.string(file.data(), file.size(), 0, text));
    // String 1 can only be reached by stepping over string 0, whose length leads past the end of
    // the block.
    EXPECT_FALSE(decoder_.string(file.data(), file.size(), 1, text));
    EXPECT_EQ(decoder_.iconGroupCount(file.data(), file.size()), 0);
}

} // namespace
} // namespace zt
