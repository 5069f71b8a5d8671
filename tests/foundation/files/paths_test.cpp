#include "foundation/files/paths.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(Paths, DriveOrShareLength) {
    struct Case {
        String path;
        int32_t length;
    } cases[] = {
        {u"c:\\x", 2},      {u"1:\\x", 0},     {u"\\\\srv\\shr\\x", 9}, {u"\\\\srv\\shr", 9},
        {u"\\\\srv", 0},    {u"\\\\srv\\", 0}, {u"\\\\\\x\\y", 0},      {u"//srv/shr/x", 9},
        {u"/usr/share", 0}, {u"", 0},          {u"\\\\srv\\\\x", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(driveOrShareLength(c.path), c.length) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(extractDrive(c.path), c.path.substr(0, c.length));
    }
}

TEST(Paths, FolderNameAndExtension) {
    struct Case {
        String path, folderWith, folderWithout, name, ext;
        // Counted from 1: the dot of file.txt is the fifth character. Without a dot in the last
        // name it is the length plus one, so dir.x\file with its 10 characters gives 11. A closing
        // dot still counts, though the extension text is then empty.
        int32_t extStart;
    } cases[] = {
        {u"C:\\dir\\file.txt", u"C:\\dir\\", u"C:\\dir", u"file.txt", u".txt", 12},
        {u"/home/user/file.txt", u"/home/user/", u"/home/user", u"file.txt", u".txt", 16},
        {u"C:/dir\\a.b.txt", u"C:/dir\\", u"C:/dir", u"a.b.txt", u".txt", 11},
        {u"file.txt", u"", u"", u"file.txt", u".txt", 5},
        {u"C:\\dir\\", u"C:\\", u"C:", u"dir", u"", 8},
        {u"dir.x\\file", u"dir.x\\", u"dir.x", u"file", u"", 11},
        {u"name.", u"", u"", u"name.", u"", 5},
        {u".hidden", u"", u"", u".hidden", u".hidden", 1},
        {u"", u"", u"", u"", u"", 1},
    };
    for (const auto& c : cases) {
        const std::string label(c.path.begin(), c.path.end());
        EXPECT_EQ(extractFilePath(c.path, true), c.folderWith) << label;
        EXPECT_EQ(extractFilePath(c.path, false), c.folderWithout) << label;
        EXPECT_EQ(extractFileName(c.path), c.name) << label;
        EXPECT_EQ(extractFileExt(c.path), c.ext) << label;
        EXPECT_EQ(extensionStart(c.path), c.extStart) << label;
    }
}

TEST(Paths, ChangingExtensionsAndSeparators) {
    EXPECT_EQ(changeFileExt(u"file.txt", u"bmp"), u"file.bmp");
    EXPECT_EQ(changeFileExt(u"file", u".x"), u"file.x");
    EXPECT_EQ(changeFileExt(u"file.txt", u""), u"file");
    EXPECT_EQ(changeFileExt(u"dir.d/file", u"png"), u"dir.d/file.png");

    EXPECT_EQ(includeTrailingBackslash(u""), u"/");
    EXPECT_EQ(includeTrailingBackslash(u"/a"), u"/a/");
    EXPECT_EQ(includeTrailingBackslash(u"C:\\a\\"), u"C:\\a\\");
    EXPECT_EQ(excludeTrailingBackslash(u"/a/"), u"/a");
    // One call takes off a single separator, so a doubled one leaves one behind.
    EXPECT_EQ(excludeTrailingBackslash(u"C:\\a\\\\"), u"C:\\a\\");
    EXPECT_EQ(excludeTrailingBackslash(u"/a"), u"/a");
}

TEST(Paths, JoinPath) {
    struct Case {
        String folder, name, joined;
    } cases[] = {
        {u"C:\\a\\", u"\\b", u"C:\\a\\b"}, {u"C:\\a", u"b", u"C:\\a/b"}, {u"", u"b", u"b"}, {u"/a", u"", u"/a"},
        {u"/a/", u"b", u"/a/b"},           {u"/a", u"/b", u"/a/b"},
    };
    // The joint ends up with one separator. One that is already there is kept as written, a
    // missing one becomes a slash, and an empty part adds none.
    for (const auto& c : cases) EXPECT_EQ(joinPath(c.folder, c.name), c.joined);
}

TEST(Paths, RelativePaths) {
    struct Case {
        String base, target, relative;
    } cases[] = {
        {u"C:\\a\\b", u"c:\\A\\c\\f.txt", u"../c\\f.txt"},
        {u"C:\\a\\b", u"C:\\a", u"../"},
        {u"C:\\a\\b", u"D:\\a\\b\\f", u"D:\\a\\b\\f"},
        {u"C:\\a\\", u"C:\\a\\f.txt", u"f.txt"},
        {u"/home/u/docs", u"/home/u/pics/p.png", u"../pics/p.png"},
        {u"/home/u/", u"/etc/x", u"../../etc/x"},
        {u"relative/dir", u"relative/dir/x", u"relative/dir/x"},
        {u"/a", u"C:\\a\\x", u"C:\\a\\x"},
        {u"/\u00DCber/x", u"/\u00FCber/y", u"../y"},
    };
    for (const auto& c : cases) {
        // The last name of the base counts as a folder even without a closing separator, so
        // leaving C:\a\b costs one "../". With another drive or a relative base the target comes
        // back unchanged.
        EXPECT_EQ(extractRelativePath(c.base, c.target), c.relative)
            << std::string(c.base.begin(), c.base.end()) << " -> " << std::string(c.target.begin(), c.target.end());
    }
}

TEST(Paths, SameFileNameIgnoresCaseAndSeparatorKind) {
    EXPECT_TRUE(sameFileName(u"C:\\Dir\\File.TXT", u"c:/dir/file.txt"));
    EXPECT_TRUE(sameFileName(u"\u00C9t\u00E9.png", u"\u00E9T\u00C9.PNG"));
    EXPECT_FALSE(sameFileName(u"a.txt", u"a.txt "));
}

TEST(Paths, LongPathPrefix) {
    const String plain247 = u"C:\\" + String(244, u'x');
    // The drive part has 3 characters, so 3 + 244 = 247 is the longest path left alone here, and
    // one more character brings the prefix.
    const String plain248 = plain247 + u'y';
    EXPECT_EQ(toLongPath(plain247), plain247);
    EXPECT_EQ(toLongPath(plain248), u"\\\\?\\" + plain248);
    EXPECT_EQ(toLongPath(u"\\\\?\\" + plain248), u"\\\\?\\" + plain248);

    const String unc = u"\\\\server\\share\\" + String(285, u'd');
    ASSERT_EQ(unc.size(), 300u);
    const String longUnc = toLongPath(unc);
    EXPECT_EQ(longUnc, u"\\\\?\\UNC\\server\\share\\" + String(285, u'd'));
    EXPECT_EQ(stripLongPathPrefix(longUnc.data(), static_cast<int32_t>(longUnc.size())), unc);

    const String prefixed = toLongPath(plain248);
    EXPECT_EQ(stripLongPathPrefix(prefixed.data(), static_cast<int32_t>(prefixed.size())), plain248);
    const String lowerUnc = u"\\\\?\\unc\\srv\\s";
    EXPECT_EQ(stripLongPathPrefix(lowerUnc.data(), static_cast<int32_t>(lowerUnc.size())), u"\\\\srv\\s");
    EXPECT_EQ(stripLongPathPrefix(u"/usr/bin", 8), u"/usr/bin");
    EXPECT_EQ(stripLongPathPrefix(u"/usr/bin", -1), u"");
    // The prefix alone is not enough; at least one character has to follow it.
    EXPECT_FALSE(hasLongPathPrefix(u"\\\\?\\", 4));
    EXPECT_TRUE(hasLongPathPrefix(u"\\\\?\\C", 5));
}

} // namespace
} // namespace zt
