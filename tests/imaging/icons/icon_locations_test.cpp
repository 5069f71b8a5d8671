#include "imaging/icons/icon_locations.h"

#include <gtest/gtest.h>

#include "foundation/text/utf16.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/imaging/icons/icon_library_files.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// Colours of the groups, one each, as 32-bit values (alpha, red, green, blue).
constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t green = 0xFF00FF00;
constexpr uint32_t blue = 0xFF0000FF;
constexpr uint32_t white = 0xFFFFFFFF;
constexpr uint32_t grey = 0xFF808080;

// The top-left pixel of what a location gives at 16 x 16, 0 for nothing.
uint32_t colourOf(const String& location) {
    Ref<ImageHandle> picture = loadIconAtSize(location, 16, 16, false);
    Image* image = picture ? picture->source()->level(0, bgra32Format, nullptr) : nullptr;
    if (!image) return 0;
    uint32_t pixel = 0;
    image->readPixels32(&pixel, 0, 0, 0, 0, 1);
    return pixel;
}

class IconLocationTest : public ::testing::Test {
protected:
    void TearDown() override { setIconLibraryPaths(shipped_); }

    String path(const std::string& name) const { return utf8ToUtf16(folder_.file(name)); }
    void write(const std::string& name, const Bytes& bytes) const { test::writeFileBytes(folder_.file(name), bytes); }

    test::TempFolder folder_;
    const IconLibraryPaths shipped_ = iconLibraryPaths();
};

TEST_F(IconLocationTest, TheSuffixNamesAGroupOrCountsThemInResourceOrder) {
    // Ordinals 0 to 3 are the groups with ids 7, 3, 1 and 2.
    write("tool.dll", test::singleIconLibrary({{7, red}, {3, green}, {1, blue}, {2, white}}));
    write("tool.exe", test::singleIconLibrary({{7, red}, {1, blue}}));
    write("single.ico", test::iconDirectoryFile(1, {{16, 16, 0, 1, 32, test::iconImage32(16, 16, grey)}}));
    const struct {
        const char* suffix;
        uint32_t colour;
    } cases[] = {
        {",-3", green},              // the group named 3
        {",2", blue},                // the third group
        {",-2", white}, {",x", red}, // no number: the first group
        {",-", red},                 // no name: the first group
        {",-7", red},   {",-0", 0},  // names are texts: no group is named 0
        {",-9", 0},                  // no group of that name
        {",-x", 0},     {",4", 0},   // past the last group
        {",-1", blue},  {"", blue},  // a library without a comma: the default group
    };
    for (const auto& c : cases) EXPECT_EQ(colourOf(path("tool.dll") + utf8ToUtf16(c.suffix)), c.colour) << c.suffix;
    EXPECT_EQ(colourOf(path("tool.exe")), blue);
    // The last comma counts: the path is "tool.dll,-1".
    EXPECT_EQ(colourOf(path("tool.dll") + u",-1,2"), 0u);

    // An icon file named without a comma is read as one, whatever the case of its extension.
    EXPECT_EQ(colourOf(path("single.ico")), grey);
    write("upper.ICO", test::iconDirectoryFile(1, {{16, 16, 0, 1, 32, test::iconImage32(16, 16, green)}}));
    EXPECT_EQ(colourOf(path("upper.ICO")), green);
    // With a comma it is read as a PE file, which it is not.
    EXPECT_EQ(colourOf(path("single.ico") + u",0"), 0u);
    EXPECT_EQ(colourOf(path("missing.dll,1")), 0u);
    EXPECT_EQ(colourOf(path("missing.ico")), 0u);
    EXPECT_FALSE(resolveIconLocation({}));
}

TEST_F(IconLocationTest, TheIconFileCarriesTheLocationAsItsName) {
    write("tool.dll", test::singleIconLibrary({{4, red}}));
    Ref<IconFile> file = resolveIconLocation(path("tool.dll") + u",0");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name(), path("tool.dll") + u",0");
    EXPECT_EQ(file->count(), 1);
}

TEST_F(IconLocationTest, ABestFitEntryIsSteppedDownThroughItsLevels) {
    write("sizes.dll", test::iconLibraryFile({{1, {{16, red}, {64, green}}}}));
    Ref<ImageHandle> exact = loadIconAtSize(path("sizes.dll") + u",0", 16, 16, true);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->bitmap()->width(), 16);
    // Wanted 20: the 64-pixel entry fits, halved once to 32.
    Ref<ImageHandle> stepped = loadIconAtSize(path("sizes.dll") + u",0", 20, 20, true);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->bitmap()->width(), 32);
    Ref<ImageHandle> whole = loadIconAtSize(path("sizes.dll") + u",0", 20, 20, false);
    EXPECT_EQ(whole->bitmap()->width(), 64);
}

TEST_F(IconLocationTest, TheFallbackLibraryTranslatesTheNumbersOfThePrimary) {
    write("fallback.dll", test::singleIconLibrary({{9, red}, {1, green}, {5, blue}, {32, white}}));
    setIconLibraryPaths({path("icons.dll"), path("user/icons.dll"), path("fallback.dll")});
    // Any path with the primary's file name is the shared library, here the fallback.
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), red);
    EXPECT_EQ(colourOf(path("elsewhere/ICONS.DLL") + u",-15"), green);
    EXPECT_EQ(colourOf(path("icons.dll") + u",-1000"), blue);
    // Ordinals and names that are no numbers stay as they are.
    EXPECT_EQ(colourOf(path("icons.dll") + u",3"), white);
    EXPECT_EQ(colourOf(path("icons.dll") + u",x"), red);
    // The fallback's own file name is not the shared library: its groups are read directly.
    EXPECT_EQ(colourOf(path("fallback.dll") + u",-32"), white);
}

TEST_F(IconLocationTest, TheUsersCopyReplacesThePrimaryWithItsOwnNumbers) {
    write("icons.dll", test::singleIconLibrary({{32, red}, {9, grey}}));
    write("fallback.dll", test::singleIconLibrary({{9, blue}}));
    setIconLibraryPaths({path("icons.dll"), path("user.dll"), path("fallback.dll")});
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), red);

    write("user.dll", test::singleIconLibrary({{32, green}}));
    // The library stays open for the run: a copy that appears later is seen once it is reopened.
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), red);
    setIconLibraryPaths({path("icons.dll"), path("user.dll"), path("fallback.dll")});
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), green);
}

TEST_F(IconLocationTest, NoLibraryGivesNoIcon) {
    write("notape.dll", Bytes(64, 'x'));
    setIconLibraryPaths({path("icons.dll"), path("user.dll"), path("notape.dll")});
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), 0u);
    // A library that appears is opened on the next use.
    write("icons.dll", test::singleIconLibrary({{32, red}}));
    EXPECT_EQ(colourOf(path("icons.dll") + u",-32"), red);
}

TEST(IconLocations, IconFileExtensionsAndTheFallbackTable) {
    EXPECT_TRUE(isIconFileExtension(u".ico"));
    EXPECT_TRUE(isIconFileExtension(u".CuR"));
    EXPECT_FALSE(isIconFileExtension(u".png"));
    EXPECT_FALSE(isIconFileExtension(u"ico"));
    const std::pair<int32_t, int32_t> table[] = {{2, 1},   {15, 1},    {4, 5},   {23, 116}, {28, 6}, {29, 6},  {30, 12},
                                                 {37, 12}, {31, 11},   {32, 9},  {36, 9},   {75, 9}, {33, 10}, {34, 13},
                                                 {35, 8},  {143, 172}, {174, 4}, {0, 5},    {1, 5},  {-32, 5}, {3, 5}};
    for (const auto& [n, expected] : table) EXPECT_EQ(fallbackIconIndex(n), expected) << n;
}

TEST(IconLocations, LocationsSplitAtTheirLastComma) {
    String path, icon;
    EXPECT_TRUE(splitIconLocation(u"a,b.dll,-3", path, icon));
    EXPECT_EQ(path, u"a,b.dll");
    EXPECT_EQ(icon, u"-3");
    EXPECT_FALSE(splitIconLocation(u"a.ico", path, icon));
    EXPECT_EQ(path, u"a.ico");
    EXPECT_EQ(icon, u"");
    EXPECT_EQ(iconGroupLocation(u"lib.dll", 12), u"lib.dll,-12");
}

TEST(IconLocations, TheShippedPathsNameTheLibraryInTheDataFolder) {
    const IconLibraryPaths paths = iconLibraryPaths();
    EXPECT_EQ(paths.primary, iconServiceTexts::primaryLibrary);
    EXPECT_EQ(paths.fallback, paths.primary);
    EXPECT_EQ(paths.alternative, iconServiceTexts::alternativeLibrary);
}

} // namespace
} // namespace zt
