// The icon library the build packs from data/icons: every icon the program names is in it at
// each size it is drawn in, its string table names each group as icons.txt does, and file types
// of the shared MIME database show its icons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "host/gdi/icons.h"
#include "host/winsys/libraries.h"
#include "host/winsys/module_resources.h"
#include "imaging/icons/icon_locations.h"
#include "platform/icons/icon_location_cache.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/platform_texts.h"
#include "platform/registry/classes_root.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// The path is set by the build. Its parent folder serves as the system folder below, which is how
// the icon library is found.
const std::filesystem::path library = ZT_ICON_LIBRARY;

// Points the icon paths at the library the build made. Cached locations are dropped as well, since
// they may have been resolved against another library.
class ShippedIcons : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are read again with the data folder of the build.
        setIconLibraryPaths(iconLibraryPaths());
        clearIconLocationCache();
    }
    void TearDown() override {
        setIconLibraryPaths(iconLibraryPaths());
        clearIconLocationCache();
    }

    // As a member it is constructed before SetUp runs, so the variable is already in place when
    // the paths are read.
    test::ScopedVariable windows_{"WINDIR", library.parent_path().string()};
};

TEST_F(ShippedIcons, EveryFixedIconComesAtEachSize) {
    std::vector<String> locations;
    // Runs up to and including networkShare, so an enumerator placed after that one would not be
    // covered by this loop.
    for (int32_t icon = 0; icon <= static_cast<int32_t>(FixedIcon::networkShare); ++icon)
        locations.push_back(fixedIconLocation(static_cast<FixedIcon>(icon)));
    // Starts at 1 because kind 0 has an empty location, which could not be resolved to a file.
    for (int32_t kind = 1; kind <= 4; ++kind) locations.push_back(iconService()->standardIconLocation(kind));
    for (const GenericIconId& generic : genericIconIds) locations.push_back(shippedIconLocation(generic.id));
    for (const String& location : locations) {
        Ref<IconFile> file = resolveIconLocation(location);
        // Asserts instead of expecting, as the file is dereferenced right below; the message tells
        // which location failed.
        ASSERT_TRUE(file) << toAnsiString(location);
        // Four entries match the four sides tried next, so together the checks leave no room for
        // an additional size.
        EXPECT_EQ(file->count(), 4);
        for (int32_t side : {16, 32, 48, 256}) {
            // The dimensions are compared with the side asked for, so that an entry of another
            // size cannot pass as the best one.
            Ref<ImageHandle> picture = file->bestEntry(side, side, false);
            ASSERT_TRUE(picture) << side;
            EXPECT_EQ(picture->bitmap()->width(), side);
            EXPECT_EQ(picture->bitmap()->height(), side);
        }
        // Through the service at the screen's size, and through the system's extraction.
        EXPECT_TRUE(loadIcon(location, true, 0, 0));
        EXPECT_TRUE(iconService()->iconPicture(location, 32, 32));
    }
}

TEST_F(ShippedIcons, TheStringTableNamesTheGroups) {
    std::ifstream list(std::filesystem::path(ZT_ICON_LIST));
    // Loaded as an image resource, the library is mapped for reading its resources and none of its
    // code is run.
    const host::HMODULE module =
        host::LoadLibraryExW(utf8ToUtf16(library.string()).c_str(), 0, host::LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, 0u);
    std::string line;
    int32_t groups = 0;
    while (std::getline(list, line)) {
        // Blank lines and lines starting with a number sign hold no group and must not be counted.
        if (line.empty() || line[0] == '#') continue;
        // A line is an id, one word and a name that may itself contain spaces. In "12 a Some name"
        // the spaces are at 2 and 4, so the id is 12 and the name starts at 5, with 14 - 4 - 1 = 9
        // characters.
        const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
        const uint32_t id = static_cast<uint32_t>(std::stoul(line.substr(0, first)));
        char16_t name[64];
        // The result is the length without the terminating null. The buffer takes names of up to
        // 63 characters; a longer one would be cut and fail the comparison. The list's length is
        // in bytes, so the two agree for names in plain ASCII.
        EXPECT_EQ(host::LoadStringW(module, id, name, 64), static_cast<int32_t>(line.size() - second - 1));
        EXPECT_EQ(toAnsiString(name), line.substr(second + 1));
        ++groups;
    }
    // The count below opens the library by its path and does not need this handle.
    host::FreeLibrary(module);
    // The list names every group the library holds.
    EXPECT_GT(groups, 0);
    // With index -1 and no arrays the call extracts nothing and returns the number of icon groups.
    EXPECT_EQ(static_cast<uint32_t>(groups),
              host::ExtractIconExW(utf8ToUtf16(library.string()).c_str(), -1, nullptr, nullptr, 0));
}

TEST_F(ShippedIcons, FileTypesOfTheMimeDatabaseShowTheirGenericIcons) {
    test::TempFolder data;
    std::filesystem::create_directories(data.file("mime"));
    // Each line is a weight, a MIME type and a file pattern. The third type gets a generic icon
    // name, in the next file, for which the library has no picture.
    std::ofstream(data.file("mime/globs2")) << "50:image/png:*.png\n50:text/plain:*.txt\n50:audio/x-odd:*.odd\n";
    std::ofstream(data.file("mime/generic-icons")) << "audio/x-odd:audio-x-unheard-of\n";
    const test::ScopedVariable home("XDG_DATA_HOME", data.path());
    // Names a folder that was not created, so that the MIME database of the machine cannot add
    // types of its own.
    const test::ScopedVariable dirs("XDG_DATA_DIRS", data.file("none"));
    // The module is restarted so that it reads the database written above.
    stopClassesRootModule();
    startClassesRootModule();
    // The upper-case extension matches the lower-case pattern, and the file need not exist. PNG
    // gets group 17 and plain text group 16, although neither type has a line in generic-icons.
    EXPECT_EQ(iconService()->fileIconLocation(u"/photos/a.PNG"), shippedIconLocation(17));
    EXPECT_EQ(iconService()->fileIconLocation(u"/notes/b.txt"), shippedIconLocation(16));
    // The type is known but its generic icon is not, so the lookup falls back to the document
    // icon.
    EXPECT_EQ(iconService()->fileIconLocation(u"/c.odd"), fixedIconLocation(FixedIcon::document));
    EXPECT_TRUE(iconService()->iconPicture(iconService()->fileIconLocation(u"/photos/a.png"), 48, 48));
    stopClassesRootModule();
    startClassesRootModule();
}

} // namespace
} // namespace zt
