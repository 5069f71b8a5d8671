/*
 * Tests the joining of relative paths to a base, the replacement of %NAME% macros from environment
 * variables and built-in names, and the handling of a trailing separator. Most tests run tables of
 * rows, and ScopedVariable sets up the variables that the macro tests read.
 */
#include "platform/files/path_macros.h"

#include <gtest/gtest.h>

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "tests/support/scoped_variable.h"

namespace zt {
namespace {

using test::ScopedVariable;

TEST(PathMacros, ResolvePathWithEitherSeparator) {
    // Results that are joined come out with forward slashes, while a path with its own drive, root
    // slash or share is returned unchanged. A single leading backslash does not make a path
    // absolute: "\x" lands under the base. Surplus ".." steps are dropped, so "../../c" on "a"
    // gives "c", and a doubled separator inside the path stays doubled.
    struct Row {
        const char16_t* base;
        const char16_t* path;
        Char separator;
        const char16_t* resolved;
    } rows[] = {
        {u"C:\\a\\b", u"..\\x", u'\\', u"C:/a/x"},
        {u"C:\\a\\b", u"..\\..\\x", u'\\', u"C:/x"},
        {u"C:\\a\\b", u"..\\", u'\\', u"C:/a"},
        {u"C:\\a\\b", u"\\x", u'\\', u"C:/a/b/x"},
        {u"C:\\a\\b", u"D:\\y", u'\\', u"D:\\y"},
        {u"C:\\a\\b\\", u"x", u'\\', u"C:/a/b/x"},
        {u"C:\\a\\b", u"x\\\\y", u'\\', u"C:/a/b/x//y"},
        {u"C:/a/b", u"../x", u'\\', u"C:/a/x"},
        {u"C:/a/b", u"../../x", u'\\', u"C:/x"},
        {u"C:/a/b", u"../", u'\\', u"C:/a"},
        {u"a/b", u"../c", u'/', u"a/c"},
        {u"a", u"../../c", u'/', u"c"},
        {u"/srv/data/", u"../lib", u'\\', u"/srv/lib"},
        {u"/srv/data", u"/etc/x", u'\\', u"/etc/x"},
        {u"/srv/data", u"\\\\host\\share\\x", u'\\', u"\\\\host\\share\\x"},
        {u"/srv/data", u"", u'\\', u"/srv/data"},
        {u"base:dir", u"..:x", u':', u"base/x"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(resolvePath(row.base, row.path, row.separator), row.resolved) << utf16ToUtf8(row.path);
}

// Percent signs are paired from the left. In "50% of %ZT_MACRO_VALUE%" the first pair encloses "
// of ", which has no value, and its closing sign is used up, so the real name after it is left
// without an opening one and stays as text.
TEST(PathMacros, ExpandingLeavesEmptyValuesAndLonePercentSigns) {
    const ScopedVariable set("ZT_MACRO_VALUE", "v");
    const ScopedVariable empty("ZT_MACRO_EMPTY", "");
    const ScopedVariable unset("ZT_MACRO_UNSET", std::nullopt);
    struct Row {
        const char16_t* text;
        const char16_t* expanded;
        bool replaced;
    } rows[] = {
        {u"a%ZT_MACRO_VALUE%b", u"avb", true},
        {u"%zt_macro_value%%ZT_MACRO_VALUE%", u"vv", true},
        {u"%ZT_MACRO_EMPTY%/%ZT_MACRO_VALUE%", u"%ZT_MACRO_EMPTY%/v", true},
        {u"%ZT_MACRO_UNSET%", u"%ZT_MACRO_UNSET%", false},
        {u"%ZT_MACRO_VALUE%/50%", u"v/50%", true},
        {u"50% of %ZT_MACRO_VALUE%", u"50% of %ZT_MACRO_VALUE%", false},
        {u"100%", u"100%", false},
        {u"", u"", false},
    };
    for (const Row& row : rows) {
        // The macros are replaced in place, so each row works on a copy.
        String text = row.text;
        EXPECT_EQ(expandPathMacros(text), row.replaced) << utf16ToUtf8(row.text);
        EXPECT_EQ(text, row.expanded) << utf16ToUtf8(row.text);
    }
    // Values are not expanded again.
    const ScopedVariable nested("ZT_MACRO_NESTED", "%ZT_MACRO_VALUE%");
    String text = u"%ZT_MACRO_NESTED%";
    EXPECT_TRUE(expandPathMacros(text));
    EXPECT_EQ(text, u"%ZT_MACRO_VALUE%");
}

TEST(PathMacros, OneMacroWithTheTrailingSeparatorAsAsked) {
    const ScopedVariable folder("ZT_MACRO_FOLDER", "/opt/zt/");
    EXPECT_EQ(expandPathMacro(u"%ZT_MACRO_FOLDER%", false), u"/opt/zt");
    EXPECT_EQ(expandPathMacro(u"%ZT_MACRO_FOLDER%", true), u"/opt/zt/");
    // Without its percent signs the name never ends with a separator.
    EXPECT_EQ(expandPathMacro(u"ZT_MACRO_FOLDER", true), u"/opt/zt");
    // A lone or unclosed percent sign gives an empty result, unlike expandPathMacros, which leaves
    // such text as it is.
    EXPECT_EQ(expandPathMacro(u"%", true), u"");
    EXPECT_EQ(expandPathMacro(u"", true), u"");
    EXPECT_EQ(expandPathMacro(u"%ZT_MACRO_FOLDER", true), u"");
    EXPECT_EQ(expandPathMacro(u"%exedir%", true), exeFolder);
    EXPECT_EQ(expandPathMacro(u"%EXEDIR%", false), excludeTrailingBackslash(exeFolder));
    EXPECT_EQ(expandPathMacro(u"%ExePath%", false), exePath);
    // The expected name is that of the test program itself, so renaming the program means changing
    // this line.
    EXPECT_EQ(expandPathMacro(u"%EXENAME%", false), u"platform_tests");
    EXPECT_EQ(expandPathMacro(u"%PLATFORM%", true), u"linux64/");
}

TEST(PathMacros, ResolvedPathsStartAtTheProgramFolder) {
    // exeFolder ends with a separator, so the rest is appended directly.
    EXPECT_EQ(resolvedPath(u"%EXEDIR%/skins/a.ini"), exeFolder + u"skins/a.ini");
    EXPECT_EQ(resolvedPath(u"skins\\a.ini"), exeFolder + u"skins/a.ini");
    EXPECT_EQ(resolvedPath(u"/usr/share/x"), u"/usr/share/x");
}

// An empty text stays empty, as a separator alone would turn it into the root. Removal takes one
// separator at most, "a//" becoming "a/", and leaves a lone "/" whole. When one is wanted, an
// existing separator of either kind is enough.
TEST(PathMacros, TrailingSeparator) {
    struct Row {
        const char16_t* text;
        bool wanted;
        const char16_t* result;
    } rows[] = {
        {u"", true, u""},       {u"a", true, u"a/"},  {u"a/", true, u"a/"},
        {u"a\\", true, u"a\\"}, {u"a/", false, u"a"}, {u"a\\", false, u"a"},
        {u"a//", false, u"a/"}, {u"/", false, u"/"},  {u"a", false, u"a"},
    };
    for (const Row& row : rows) {
        String text = row.text;
        setTrailingBackslash(text, row.wanted);
        EXPECT_EQ(text, row.result);
    }
}

} // namespace
} // namespace zt
