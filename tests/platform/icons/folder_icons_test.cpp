/*
 * Checks how a folder's desktop.ini gives it an icon and a display name. customFolderSettings
 * returns the settings only for a folder marked by its attributes, and two further functions pick
 * the icon and the name out of them. shellFolderIconLocation and shellFolderIconAndName join these
 * steps and fall back on fixed icons. The fixture makes real folders below a temporary one and
 * remembers those it marks read-only, because they must be writable again before they are removed.
 */
#include "platform/icons/folder_icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/text/utf16.h"
#include "host/kernel/file_system.h"
#include "platform/icons/shell_icon_service.h"
#include "tests/imaging/icons/icon_library_files.h"
#include "tests/platform/icons/recording_registry.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

class FolderIcons : public ::testing::Test {
protected:
    void SetUp() override {
        // Strings are stored sixteen to a block: 5 is at place 5 of block 1, and 21 = 16 + 5 is at
        // place 5 of block 2. A lookup that took the wrong block would confuse the two.
        test::writeFileBytes(temp_.file("strings.dll"),
                             test::iconLibraryFile({{1, {{16, 0xFF0000FF}}}}, {{5, u"Five"}, {21, u"Twenty-one"}}));
    }
    // Runs before the members are destroyed, so temp_ has not yet begun to remove its files.
    void TearDown() override {
        // Writable again, so that the folders can be removed.
        for (const String& folder : readOnly_) host::SetFileAttributesW(folder.c_str(), 0);
    }

    String at(const std::string& name) const { return utf8ToUtf16(temp_.file(name)); }
    // A folder with a settings file of these lines, read-only when customised is asked.
    String folder(const std::string& name, const std::string& lines, bool customised = true) {
        std::filesystem::create_directories(temp_.file(name));
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the folder is read.
        std::ofstream(temp_.file(name + "/desktop.ini")) << "[.ShellClassInfo]\r\n" << lines;
        const String path = at(name);
        if (customised) {
            // Marked only after the settings file is written, since a read-only folder may refuse
            // a new file.
            host::SetFileAttributesW(path.c_str(), host::FILE_ATTRIBUTE_READONLY);
            readOnly_.push_back(path);
        }
        return path;
    }
    // The marker text keeps a folder without settings apart from one whose settings name no icon,
    // which gives an empty string.
    String iconOf(const String& path) {
        const Ref<SettingsDocument> settings = customFolderSettings(path);
        return settings ? folderSettingsIcon(*settings) : u"(not customised)";
    }
    String nameOf(const String& path) {
        const Ref<SettingsDocument> settings = customFolderSettings(path);
        return settings ? folderSettingsDisplayName(*settings) : u"(not customised)";
    }

    test::TempFolder temp_;
    std::vector<String> readOnly_;
};

TEST_F(FolderIcons, OnlyAFolderMarkedByItsAttributesIsCustomised) {
    // The settings name a valid icon, so only the missing attribute can be the reason that it is
    // not used.
    const String plain = folder("plain", "IconResource=/icons/a.dll,3\r\n", false);
    EXPECT_FALSE(customFolderSettings(plain));
    EXPECT_EQ(shellFolderIconLocation(plain), fixedIconLocation(FixedIcon::folder));
    // The name starts with a value to show that it is emptied even when the result is false.
    String location, name = u"old";
    EXPECT_FALSE(shellFolderIconAndName(plain, location, name));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::folder));
    EXPECT_EQ(name, u"");

    // Marked, but without the settings file.
    std::filesystem::create_directories(temp_.file("bare"));
    host::SetFileAttributesW(at("bare").c_str(), host::FILE_ATTRIBUTE_READONLY);
    readOnly_.push_back(at("bare"));
    EXPECT_FALSE(customFolderSettings(at("bare")));
    EXPECT_FALSE(customFolderSettings(at("missing")));
    // A file is no folder, whatever its attributes.
    std::ofstream(temp_.file("file.txt")) << "x";
    host::SetFileAttributesW(at("file.txt").c_str(), host::FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(customFolderSettings(at("file.txt")));
}

TEST_F(FolderIcons, TheSettingsNameTheIconInOneOfThreeWays) {
    // Must exist while the cases run, because the CLSID lines are resolved through the registry.
    // Only the class ending in 1 is there, so the one ending in 2 gives no icon.
    test::RecordingRegistry registry;
    registry.set(host::HKEY_CLASSES_ROOT, u"CLSID\\{12345678-0000-0000-0000-000000000001}\\DefaultIcon",
                 u"/icons/class.dll,-4");
    // IconResource goes before IconFile and is taken whole. IconFile is joined with IconIndex, so
    // /icons/b.dll and 7 give /icons/b.dll,7, and without an index the path stands alone. An index
    // without a file names nothing.
    const struct {
        const char* lines;
        const char16_t* icon;
    } cases[] = {
        {"IconResource=/icons/a.dll,-3\r\nIconFile=/icons/b.ico\r\n", u"/icons/a.dll,-3"},
        {"IconFile=/icons/b.dll\r\nIconIndex=7\r\n", u"/icons/b.dll,7"},
        {"IconFile=/icons/b.ico\r\n", u"/icons/b.ico"},
        {"CLSID={12345678-0000-0000-0000-000000000001}\r\n", u"/icons/class.dll,-4"},
        {"CLSID={12345678-0000-0000-0000-000000000002}\r\n", u""},
        {"IconIndex=7\r\nInfoTip=Things\r\n", u""},
        // A key that is present counts, even empty.
        {"IconResource=\r\nIconFile=/icons/b.ico\r\n", u""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new folder for each case, f0, f1 and so on, because the earlier ones are already
        // read-only.
        const String path = folder("f" + std::to_string(n++), c.lines);
        EXPECT_EQ(iconOf(path), c.icon) << c.lines;
    }
}

TEST_F(FolderIcons, ACustomisedFolderShowsItsIconAndName) {
    const String path = folder("custom", "IconResource=/icons/a.dll,-3\r\nLocalizedResourceName=Holiday pictures\r\n");
    EXPECT_EQ(shellFolderIconLocation(path), u"/icons/a.dll,-3");
    String location, name;
    EXPECT_TRUE(shellFolderIconAndName(path, location, name));
    EXPECT_EQ(location, u"/icons/a.dll,-3");
    EXPECT_EQ(name, u"Holiday pictures");

    // A name without an icon: the default folder's icon, and false.
    const String named = folder("named", "LocalizedResourceName=Only a name\r\n");
    EXPECT_EQ(shellFolderIconLocation(named), fixedIconLocation(FixedIcon::folder));
    // location and name still hold the values of the first folder, so the checks below show that
    // both are overwritten. The result tells whether the folder has an icon of its own, not
    // whether it has a name.
    EXPECT_FALSE(shellFolderIconAndName(named, location, name));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::folder));
    EXPECT_EQ(name, u"Only a name");
}

TEST_F(FolderIcons, ADisplayNameMayBeAStringOfAModule) {
    const std::string library = temp_.file("strings.dll");
    // Makes %WINDIR%/strings.dll the library that the fixture wrote.
    const test::ScopedVariable windows("WINDIR", temp_.path());
    // After the @ come a path and a negated string id, so -21 asks for string 21. A folder in
    // place of the module also gives no name.
    const struct {
        std::string value;
        const char16_t* name;
    } cases[] = {
        {"@" + library + ",-5", u"Five"},
        {"@" + library + ",-21", u"Twenty-one"},
        // Path macros are expanded.
        {"@%WINDIR%/strings.dll,-5", u"Five"},
        // A positive number, no number, a string the module lacks, a missing module: no name.
        {"@" + library + ",5", u""},
        {"@" + library + ",x", u""},
        {"@" + library + ",-6", u""},
        {"@" + temp_.file("missing.dll") + ",-5", u""},
        {"@" + temp_.path() + ",-5", u""},
        // Exactly two fields.
        {"@" + library, u""},
        {"@" + library + ",-5,1", u""},
        {"@", u""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const String path = folder("n" + std::to_string(n++), "LocalizedResourceName=" + c.value + "\r\n");
        EXPECT_EQ(nameOf(path), c.name) << c.value;
    }
    // A file that is no module gives no name either.
    std::ofstream(temp_.file("text.dll")) << "not a module";
    // The file exists but cannot be read as a module, which ends like a missing one: an empty
    // name, not the raw text.
    EXPECT_EQ(nameOf(folder("text", "LocalizedResourceName=@" + temp_.file("text.dll") + ",-5\r\n")), u"");
}

TEST_F(FolderIcons, TheRootIsTheSystemDrive) {
    EXPECT_EQ(shellFolderIconLocation(u"/"), fixedIconLocation(FixedIcon::systemDrive));
    String location, name = u"old";
    // A drive's icon counts as found, so the result is true although there is no name, and the old
    // name is emptied.
    EXPECT_TRUE(shellFolderIconAndName(u"/", location, name));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::systemDrive));
    EXPECT_EQ(name, u"");
    // A drive path is recognised by its form, and without a known drive behind it gets the icon
    // for unknown drives.
    EXPECT_TRUE(shellFolderIconAndName(u"C:\\", location, name));
    EXPECT_EQ(location, fixedIconLocation(FixedIcon::unknownDrive));
}

} // namespace
} // namespace zt
