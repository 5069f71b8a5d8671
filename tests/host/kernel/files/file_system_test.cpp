/*
 * Checks wildcard matching, the system folder, drive types and the expansion of environment
 * variables. The two functions that fill a buffer count differently: on success
 * GetSystemDirectoryW returns the length without the terminating zero, ExpandEnvironmentStringsW
 * the size with it. The environment belongs to the whole process, so tests that change it undo
 * that before they end.
 */
#include "host/kernel/file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace host {
namespace {

// The pattern must cover the whole name. For "abxbc" and "a*bc" the star cannot stay empty: "bc"
// fails at "bx", so the star has to grow to "bx". Case is ignored for PNG, but not for the
// accented letter.
TEST(Wildcards, MatchLikeWindows) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    } cases[] = {
        {u"photo.PNG", u"*.png", true}, {u"photo.png.bak", u"*.png", false},
        {u"a.b.png", u"*.png", true},   {u"noext", u"*.*", true},
        {u"abc", u"a?c", true},         {u"ac", u"a?c", false},
        {u"abc", u"*", true},           {u"", u"*", true},
        {u"abc", u"a*b*c", true},       {u"abxbc", u"a*bc", true},
        {u"abxbd", u"a*bc", false},     {u"x", u"", false},
        {u"\u00C9", u"\u00E9", false},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches);
}

TEST(SystemFolder, IsTheDataFolderOrWhatTheWindowsVariableNames) {
    const char* old = std::getenv("WINDIR");
    // Copied, because later changes to the environment may invalidate getenv's pointer; the
    // optional keeps "unset" apart from "empty".
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::unsetenv("WINDIR");
    char16_t buffer[64];
    EXPECT_EQ(GetSystemDirectoryW(buffer, 64), 19u);
    EXPECT_EQ(std::u16string(buffer), u"/usr/share/zoetrope");
    ::setenv("WINDIR", "relative/ignored", 1);
    // A relative path does not count, so the answer is the default folder again.
    EXPECT_EQ(GetSystemDirectoryW(buffer, 64), 19u);
    ::setenv("WINDIR", "/opt/zt/data//", 1);
    EXPECT_EQ(GetSystemDirectoryW(buffer, 64), 12u);
    EXPECT_EQ(std::u16string(buffer), u"/opt/zt/data");
    // Too small a buffer: the size needed with the terminating zero, the buffer left alone.
    char16_t small[4] = {u'q'};
    EXPECT_EQ(GetSystemDirectoryW(small, 4), 13u);
    EXPECT_EQ(small[0], u'q');
    if (saved)
        ::setenv("WINDIR", saved->c_str(), 1);
    else
        ::unsetenv("WINDIR");
}

TEST(DriveTypes, TheOneRootIsAFixedDrive) {
    EXPECT_EQ(GetDriveTypeW(u"/"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(u"\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeW(nullptr), DRIVE_FIXED);
    // A folder below the root, such as /usr/, is not a root itself.
    for (const char16_t* root : {u"C:\\", u"c:", u"\\\\server\\share\\", u"/usr/", u""})
        EXPECT_EQ(GetDriveTypeW(root), DRIVE_NO_ROOT_DIR);
}

TEST(EnvironmentExpansion, AsksForTheSizeFirst) {
    ::setenv("ZT_EXPAND_ME", "xyz", 1);
    // "axyzb" is 5 characters, 6 with the zero. The lower-case name finds the upper-case variable.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"a%zt_expand_me%b", nullptr, 0), 6u);
    char16_t small[3] = {u'q', u'q', u'q'};
    EXPECT_EQ(ExpandEnvironmentStringsW(u"a%ZT_EXPAND_ME%b", small, 3), 6u);
    EXPECT_EQ(small[0], u'q');
    char16_t buffer[6];
    EXPECT_EQ(ExpandEnvironmentStringsW(u"a%ZT_EXPAND_ME%b", buffer, 6), 6u);
    EXPECT_EQ(std::u16string(buffer), u"axyzb");
    ::unsetenv("ZT_EXPAND_ME");
}

} // namespace
} // namespace host
