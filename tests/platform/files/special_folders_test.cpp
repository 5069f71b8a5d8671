/*
 * Checks how shell folder identifiers, data folder kinds, the windows folder and the temporary
 * folder become paths in an environment the tests control. The fixture points HOME at a new
 * temporary folder and fixes or unsets the other variables. Tests then shadow single variables
 * with local objects, so the scope of such an object decides how long its value holds. The shell
 * library's hidden state and the module bound to it outlive a test, so the teardown resets both.
 */
#include "platform/files/special_folders.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "host/winsys/libraries.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::ScopedVariable;

class SpecialFolderPaths : public ::testing::Test {
protected:
    void TearDown() override {
        // Shown before the module starts again, so that the next binding finds the whole library.
        host::showAllLibraries();
        // The shell library is bound again on the next use.
        stopSpecialFolderModule();
        startSpecialFolderModule();
    }
    String at(const std::string& name) const { return utf8ToUtf16(folder_.file(name)); }

    // Declared first because home_ is initialised from its path. Members are destroyed in reverse
    // order, so the variables go before the folder that HOME names.
    test::TempFolder folder_;
    ScopedVariable home_{"HOME", folder_.path()};
    ScopedVariable config_{"XDG_CONFIG_HOME", std::nullopt};
    ScopedVariable data_{"XDG_DATA_HOME", std::nullopt};
    ScopedVariable dirs_{"XDG_DATA_DIRS", "/opt/data"};
    ScopedVariable appData_{"APPDATA", std::nullopt};
    ScopedVariable localAppData_{"LOCALAPPDATA", std::nullopt};
    ScopedVariable windows_{"WINDIR", std::nullopt};
};

TEST_F(SpecialFolderPaths, ShellFoldersFromTheXdgVariables) {
    EXPECT_EQ(specialFolderPath(host::CSIDL_APPDATA), at(".config"));
    // The number chooses the folder: 2 the user's configuration, 1 the user's data, 0 the shared
    // data. The flag asks for a trailing slash.
    EXPECT_EQ(applicationDataFolder(2, true), at(".config/"));
    EXPECT_EQ(applicationDataFolder(1, false), at(".local/share"));
    EXPECT_EQ(applicationDataFolder(0, false), u"/opt/data");
    // The variable is read at each call: the same kind gave .config under HOME just before.
    const ScopedVariable config("XDG_CONFIG_HOME", "/etc/xdg-user");
    EXPECT_EQ(applicationDataFolder(2, false), u"/etc/xdg-user");
    EXPECT_EQ(specialFolderPath(host::CSIDL_DESKTOP), at("Desktop"));
    EXPECT_EQ(specialFolderPath(host::CSIDL_WINDOWS), u"");
    EXPECT_ASSERTION(applicationDataFolder(3, false), "kind");
}

TEST_F(SpecialFolderPaths, VariablesAnswerWhenTheShellHasNoFolder) {
    // With HOME and the XDG variables unset the shell has no folder to give, so kind 2 is empty
    // until APPDATA is set below.
    const ScopedVariable home("HOME", std::nullopt);
    EXPECT_EQ(applicationDataFolder(2, false), u"");
    const ScopedVariable appData("APPDATA", "/win/roaming");
    const ScopedVariable localAppData("LOCALAPPDATA", "/win/local");
    EXPECT_EQ(applicationDataFolder(2, true), u"/win/roaming/");
    EXPECT_EQ(applicationDataFolder(1, false), u"/win/local");
    // Without WINDIR there is still a fixed answer, unlike CSIDL_WINDOWS above, which is empty.
    EXPECT_EQ(windowsFolder(true), u"/usr/share/zoetrope/");
    const ScopedVariable windows("WINDIR", "/win/dows/");
    // The flag also works the other way: the slash that ends WINDIR is taken off when none is
    // asked.
    EXPECT_EQ(windowsFolder(false), u"/win/dows");
}

TEST_F(SpecialFolderPaths, WithoutTheWideEntryTheNarrowOneAnswers) {
    // This use binds the library, so the count below includes the module's own load. One less is
    // what others hold.
    EXPECT_EQ(specialFolderPath(host::CSIDL_APPDATA), at(".config"));
    // The file dialogs keep the library loaded too once they used it.
    const int32_t others = host::libraryLoadCount(u"shell32") - 1;
    EXPECT_GE(others, 0);
    for (const bool wholeLibrary : {false, true}) {
        // Stopped before anything is hidden, so that the next use has to bind again and meets the
        // hidden entry.
        stopSpecialFolderModule();
        if (wholeLibrary)
            host::setLibraryHidden(u"shell32", true);
        else
            host::setProcedureHidden(u"shell32", "SHGetPathFromIDListW", true);
        startSpecialFolderModule();
        EXPECT_EQ(specialFolderPath(host::CSIDL_APPDATA), at(".config"));
        // With only the wide procedure hidden the library is still loaded, which adds one. With
        // the whole library hidden there is nothing to load, and the path must come without it.
        EXPECT_EQ(host::libraryLoadCount(u"shell32"), others + (wholeLibrary ? 0 : 1));
        host::showAllLibraries();
    }
    // A library that could not be loaded is asked for again on the next use.
    EXPECT_EQ(specialFolderPath(host::CSIDL_APPDATA), at(".config"));
    EXPECT_EQ(host::libraryLoadCount(u"shell32"), others + 1);
}

TEST_F(SpecialFolderPaths, TemporaryFolderIsTheFirstThatExists) {
    ASSERT_EQ(::mkdir(folder_.file("tmpdir").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder_.file("tmp").c_str(), 0700), 0);
    {
        const ScopedVariable a("TMPDIR", folder_.file("tmpdir"));
        EXPECT_EQ(temporaryFolder(true), at("tmpdir/"));
    }
    // Stays set to the end of the test, so each later answer also shows that a folder that does
    // not exist is passed over.
    const ScopedVariable a("TMPDIR", folder_.file("missing"));
    {
        const ScopedVariable b("TMP", folder_.file("tmp"));
        EXPECT_EQ(temporaryFolder(false), at("tmp"));
    }
    const ScopedVariable b("TMP", std::nullopt);
    ASSERT_EQ(::mkdir(folder_.file(".cache").c_str(), 0700), 0);
    EXPECT_EQ(temporaryFolder(false), at(".cache"));
    // Without any of them, a folder beside the program, made when missing, else the program's.
    const ScopedVariable home("HOME", folder_.file("nohome"));
    // exeFolder is global and no scoped object guards it, so it is put back by hand. The checks in
    // between are EXPECTs, which do not leave the test early.
    const String savedExeFolder = exeFolder;
    exeFolder = at("program/");
    // Neither program nor its .cache existed, so both levels are made.
    EXPECT_EQ(temporaryFolder(false), at("program/.cache"));
    EXPECT_TRUE(directoryExists(at("program/.cache")));
    std::ofstream(folder_.file("file")) << "x";
    // A plain file cannot hold a .cache folder, so making it fails and exeFolder itself is the
    // answer, with its slash.
    exeFolder = at("file/");
    EXPECT_EQ(temporaryFolder(true), at("file/"));
    exeFolder = savedExeFolder;
}

} // namespace
} // namespace zt
