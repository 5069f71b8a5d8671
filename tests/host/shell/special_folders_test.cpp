/*
 * Checks where the special folders lie, depending on HOME, the XDG variables and the
 * user-dirs.dirs file. The fixture points HOME at a temporary folder and unsets the three XDG
 * variables, so the settings of the user running the tests have no part in the results. Tests then
 * set variables for their own scope or write the file, and look the folders up again. New answers
 * are expected within one test, so a lookup may not hold on to an earlier one.
 */
#include "host/shell/special_folders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "host/kernel/file_names.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using zt::test::ScopedVariable;

// The path of a special folder, or nothing when the shell has none.
std::optional<std::u16string> folderPath(int32_t folder) {
    ITEMIDLIST* list = nullptr;
    // A failed lookup and a list without a path both end as nothing; a test that needs the error
    // code calls the function itself.
    if (FAILED(SHGetSpecialFolderLocation(0, folder, &list))) return std::nullopt;
    char16_t path[MAX_PATH];
    const BOOL found = SHGetPathFromIDListW(list, path);
    CoTaskMemFree(list);
    if (!found) return std::nullopt;
    return std::u16string(path);
}

class SpecialFolders : public ::testing::Test {
protected:
    std::u16string at(const std::string& name) const { return wideName(folder_.file(name)); }

    // This has to stay the first member: home_ reads folder_.path() in its initializer, and
    // members are built in the order of declaration.
    zt::test::TempFolder folder_;
    ScopedVariable home_{"HOME", folder_.path()};
    ScopedVariable config_{"XDG_CONFIG_HOME", std::nullopt};
    ScopedVariable data_{"XDG_DATA_HOME", std::nullopt};
    ScopedVariable dirs_{"XDG_DATA_DIRS", std::nullopt};
};

TEST_F(SpecialFolders, BaseDirectoryDefaultsWithoutTheVariables) {
    EXPECT_EQ(folderPath(CSIDL_APPDATA), at(".config"));
    EXPECT_EQ(folderPath(CSIDL_LOCAL_APPDATA), at(".local/share"));
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA), u"/usr/local/share");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), at("Desktop"));
    EXPECT_EQ(folderPath(CSIDL_WINDOWS), std::nullopt);
    EXPECT_EQ(folderPath(5), std::nullopt);
}

TEST_F(SpecialFolders, VariablesThatAreAbsolutePathsDecide) {
    // A trailing slash is dropped, so "/cfg/" gives /cfg. A relative value counts as unset, and in
    // the list of folders the first absolute entry wins: "not-absolute" is passed over for
    // /opt/share.
    const ScopedVariable config("XDG_CONFIG_HOME", "/cfg/");
    const ScopedVariable data("XDG_DATA_HOME", "relative/is/ignored");
    const ScopedVariable dirs("XDG_DATA_DIRS", "not-absolute:/opt/share/:/usr/share");
    EXPECT_EQ(folderPath(CSIDL_APPDATA), u"/cfg");
    EXPECT_EQ(folderPath(CSIDL_LOCAL_APPDATA), at(".local/share"));
    EXPECT_EQ(folderPath(CSIDL_COMMON_APPDATA), u"/opt/share");
}

TEST_F(SpecialFolders, DataFoldersComeInTheOrderTheirFilesTakePrecedence) {
    const std::string home = folder_.path();
    EXPECT_EQ(xdgDataFolders(), (std::vector<std::string>{home + "/.local/share", "/usr/local/share", "/usr/share"}));
    const ScopedVariable data("XDG_DATA_HOME", "/data/");
    // Relative and empty entries fall out of the list, the rest keep their order, and the user's
    // own folder comes before them.
    const ScopedVariable dirs("XDG_DATA_DIRS", "/opt/share/:relative::/usr/share");
    EXPECT_EQ(xdgDataFolders(), (std::vector<std::string>{"/data", "/opt/share", "/usr/share"}));
    // With neither HOME nor XDG_DATA_HOME there is no user's folder to put first, so the list
    // begins with the system's.
    const ScopedVariable noHome("HOME", std::nullopt);
    const ScopedVariable noData("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(xdgDataFolders(), (std::vector<std::string>{"/opt/share", "/usr/share"}));
}

TEST_F(SpecialFolders, WithoutAHomeOnlyTheVariablesAnswer) {
    const ScopedVariable home("HOME", std::nullopt);
    const ScopedVariable data("XDG_DATA_HOME", "/data");
    ITEMIDLIST* list = nullptr;
    // Asked directly because folderPath would hide the code. XDG_CONFIG_HOME is unset too, so
    // nothing is left to build this path from.
    EXPECT_EQ(SHGetSpecialFolderLocation(0, CSIDL_APPDATA, &list), E_FAIL);
    EXPECT_EQ(folderPath(CSIDL_LOCAL_APPDATA), u"/data");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), std::nullopt);
}

TEST_F(SpecialFolders, DesktopComesFromUserDirs) {
    ASSERT_EQ(::mkdir(folder_.file(".config").c_str(), 0700), 0);
    // The stream lives for one statement: opening it empties the file, and its end writes the text
    // out before the next lookup reads it.
    const auto write = [&](const std::string& text) { std::ofstream(folder_.file(".config/user-dirs.dirs")) << text; };
    // In the file the inner quotes stand behind backslashes, which the reader has to remove; $HOME
    // becomes the temporary folder.
    write("# written by xdg-user-dirs\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Schreib "
          "\\\"tisch\\\"\"\n");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), at("Schreib \"tisch\""));
    write("XDG_DESKTOP_DIR=\"/elsewhere/desk/\"\n");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), u"/elsewhere/desk");
    write("XDG_DESKTOP_DIR=\"$HOME\"\n");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), wideName(folder_.path()));
    // Forms the file does not take leave the default.
    write("XDG_DESKTOP_DIR=\"relative\"\nXDG_DESKTOP_DIR=\"$HOMEWARD\"\nXDG_DESKTOP_DIR=\"/unclosed\n");
    EXPECT_EQ(folderPath(CSIDL_DESKTOP), at("Desktop"));
}

TEST_F(SpecialFolders, PathsFromListsInBothForms) {
    const ScopedVariable config("XDG_CONFIG_HOME", "/cfg");
    ITEMIDLIST* list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_APPDATA, &list), S_OK);
    char narrow[MAX_PATH];
    EXPECT_TRUE(SHGetPathFromIDListA(list, narrow));
    EXPECT_STREQ(narrow, "/cfg");
    CoTaskMemFree(list);
    // A null list is refused, and the buffer, which still held /cfg, is left as an empty string.
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, narrow));
    EXPECT_STREQ(narrow, "");

    // A path that does not fit MAX_PATH units with its zero is refused.
    const ScopedVariable longConfig("XDG_CONFIG_HOME", "/" + std::string(MAX_PATH - 1, 'x'));
    // The slash and MAX_PATH - 1 letters fill MAX_PATH units, so just the closing zero is too
    // much. The list is still made; the refusal comes when it is turned into a path.
    ASSERT_EQ(SHGetSpecialFolderLocation(0, CSIDL_APPDATA, &list), S_OK);
    char16_t wide[MAX_PATH];
    EXPECT_FALSE(SHGetPathFromIDListW(list, wide));
    CoTaskMemFree(list);
}

} // namespace
} // namespace host
