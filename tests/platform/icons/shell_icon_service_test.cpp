/*
 * Asks the installed icon service, and the drive functions beside it, where the icon of a path is,
 * and compares the answers as location strings, so no picture is loaded here. A path is judged by
 * what it names (folder, drive, network share, existing or missing file) and by its extension,
 * with a fixed icon where nothing better is found. Locations are cached across calls, so the
 * fixture empties the cache around each of its tests; otherwise an answer found under one registry
 * or folder could be served in the next.
 */
#include "platform/icons/shell_icon_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/text/utf16.h"
#include "imaging/icons/icon_locations.h"
#include "platform/icons/drive_icons.h"
#include "platform/icons/icon_location_cache.h"
#include "tests/platform/icons/recording_registry.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

class ShellIcons : public ::testing::Test {
protected:
    void SetUp() override { clearIconLocationCache(); }
    void TearDown() override { clearIconLocationCache(); }
    String at(const std::string& name) const { return utf8ToUtf16(temp_.file(name)); }

    test::TempFolder temp_;
};

TEST_F(ShellIcons, TheModuleInstalledTheService) {
    IconService* service = iconService();
    ASSERT_NE(dynamic_cast<ShellIconService*>(service), nullptr);
    EXPECT_EQ(service->standardIconLocation(0), u"");
    // Kinds are mapped to consecutive icon groups of the primary library: kind 1 is group 12 and
    // kind 4 is group 15. Kind 0 is valid but has an empty location, while 5 and -1, just outside
    // the range, assert.
    for (int32_t kind = 1; kind <= 4; ++kind)
        EXPECT_EQ(service->standardIconLocation(kind), iconGroupLocation(iconLibraryPaths().primary, 11 + kind));
    EXPECT_ASSERTION(service->standardIconLocation(5), "standard icon kind");
    EXPECT_ASSERTION(service->standardIconLocation(-1), "standard icon kind");
    // The negative number after the comma is a resource id, not a position in the file.
    EXPECT_EQ(fixedIconLocation(FixedIcon::folder), iconLibraryPaths().primary + u",-3");
}

TEST_F(ShellIcons, FilesGetTheirOwnIconTheirTypesOrTheDefaults) {
    test::RecordingRegistry registry;
    // The type is found in two steps: the extension's key names the class, and the class's
    // DefaultIcon value holds the location.
    registry.set(host::HKEY_CLASSES_ROOT, u".png", u"image/png");
    registry.set(host::HKEY_CLASSES_ROOT, u"image/png\\DefaultIcon", u"/icons/lib.dll,-17");
    std::filesystem::create_directories(temp_.file("folder"));
    // One letter is enough content, as only the existence and the extension of these files count.
    // The upper-case CUR checks that extensions are compared without case.
    for (const char* name : {"tool.exe", "saver.scr", "icon.ico", "cursor.CUR"}) std::ofstream(temp_.file(name)) << "x";
    const struct {
        String path;
        String location;
    } cases[] = {
        {at("folder"), fixedIconLocation(FixedIcon::folder)},
        {at("tool.exe"), at("tool.exe")},
        {at("saver.scr"), at("saver.scr")},
        {at("icon.ico"), at("icon.ico")},
        {at("cursor.CUR"), at("cursor.CUR")},
        {at("missing.exe"), fixedIconLocation(FixedIcon::application)},
        {at("missing.ico"), fixedIconLocation(FixedIcon::application)},
        {at("photo.png"), u"/icons/lib.dll,-17"},
        {at("notes.unknown"), fixedIconLocation(FixedIcon::document)},
        {at("noextension"), fixedIconLocation(FixedIcon::document)},
        {u"/", fixedIconLocation(FixedIcon::systemDrive)},
    };
    // The pointer difference is the index of the row, printed when a row fails.
    for (const auto& c : cases) EXPECT_EQ(iconService()->fileIconLocation(c.path), c.location) << &c - cases;
    EXPECT_EQ(iconService()->fileTypeIconLocation(u".png"), u"/icons/lib.dll,-17");
}

TEST_F(ShellIcons, AFolderHasAnIconOfItsOwnOnlyWhenItDiffersFromTheDefault) {
    std::filesystem::create_directories(temp_.file("folder"));
    String location;
    // False still fills in the location: the caller gets the default folder icon and learns that
    // it is nothing special. The root answers true because it has the drive's icon.
    EXPECT_FALSE(iconService()->folderIconLocation(at("folder"), location));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::folder));
    EXPECT_TRUE(iconService()->folderIconLocation(u"/", location));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::systemDrive));
}

TEST(DriveIcons, ByTheKindOfTheDrive) {
    // The system folder lies under the root, so the root is the system drive.
    EXPECT_EQ(systemDriveLetter(), u'/');
    EXPECT_EQ(driveIconLocation(u"/"), fixedIconLocation(FixedIcon::systemDrive));
    // A letter other than the system drive's gives the unknown drive, with or without the trailing
    // backslash.
    EXPECT_EQ(driveIconLocation(u"C:\\"), fixedIconLocation(FixedIcon::unknownDrive));
    EXPECT_EQ(driveIconLocation(u"c:"), fixedIconLocation(FixedIcon::unknownDrive));
    // Two leading separators make a network share, whichever slash is used, and the file lookup
    // gives the same answer.
    EXPECT_EQ(driveIconLocation(u"\\\\server\\share\\"), fixedIconLocation(FixedIcon::networkShare));
    EXPECT_EQ(driveIconLocation(u"//a/b"), fixedIconLocation(FixedIcon::networkShare));
    EXPECT_EQ(iconService()->fileIconLocation(u"\\\\server\\share"), fixedIconLocation(FixedIcon::networkShare));
}

} // namespace
} // namespace zt
