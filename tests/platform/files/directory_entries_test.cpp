/*
 * Tests folder listing, lookup of one entry, link targets, drive roots and the parsing of reparse
 * data, mostly on real files in a temporary folder. Listings go through the global
 * fileSystemClass, which a test can point at a FailingFileSystem to choose how find-first or
 * find-next fails; TearDown puts the system's one back. The collect callback records the names it
 * is given and steers count and stop through a Collected, so that a test can tell the entries
 * visited from the entries counted.
 */
#include "platform/files/directory_entries.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/files/file_system.h"
#include "foundation/text/utf16.h"
#include "host/kernel/errors.h"
#include "host/kernel/reparse_points.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// The system's file system with chosen failures: find-first on a pattern that starts with the
// prefix fails with one error, and find-next fails with another.
class FailingFileSystem : public Win32FileSystem {
public:
    // The empty prefix is ruled out first because any string starts with it, and then no search
    // would succeed. Only the pattern's beginning is compared, so the prefix of a folder also
    // covers searches inside it, and path() covers the whole temporary folder.
    FileHandle findFirst(const String& pattern, FindData& data) override {
        if (!deniedPrefix.empty() && pattern.starts_with(deniedPrefix)) {
            host::SetLastError(firstError);
            return host::INVALID_HANDLE_VALUE;
        }
        return Win32FileSystem::findFirst(pattern, data);
    }
    bool findNext(FileHandle search, FindData& data) override {
        // This asks whether a value is present, not whether it is nonzero: ERROR_SUCCESS is 0 and
        // still makes the search fail with that code.
        if (!nextError) return Win32FileSystem::findNext(search, data);
        host::SetLastError(*nextError);
        return false;
    }

    String deniedPrefix;
    uint32_t firstError = host::ERROR_ACCESS_DENIED;
    std::optional<uint32_t> nextError;
};

struct Collected {
    std::vector<String> names;
    // The default is never met, since count + 1 is at least 1.
    int32_t stopAfter = -1;
    bool countIt = true;
};

// count holds the entries counted before this one, so a stopAfter of 1 is met on the first call,
// where count is 0. The name is stored before the stop is set, so the entry that ends the listing
// is recorded too. The return value decides whether this entry is counted.
bool collect(void* context, int32_t count, const DirectoryEntry& entry, bool& stop) {
    auto& c = *static_cast<Collected*>(context);
    c.names.push_back(entry.name);
    if (count + 1 == c.stopAfter) stop = true;
    return c.countIt;
}

class DirectoryEntries : public ::testing::Test {
protected:
    // A failing file system lives on its test's stack, so the global pointer must be moved off it
    // before anything else lists a folder.
    void TearDown() override { fileSystemClass = &win32FileSystem(); }
    String path(const std::string& name = {}) const {
        return utf8ToUtf16(name.empty() ? folder_.path() : folder_.file(name));
    }
    void makeFile(const std::string& name, const std::string& content = "x") const {
        std::ofstream(folder_.file(name)) << content;
    }
    // A failed ASSERT in a helper leaves the helper alone; the calling test runs on.
    void makeFolder(const std::string& name) const { ASSERT_EQ(::mkdir(folder_.file(name).c_str(), 0700), 0); }
    // The target is stored as given, so a plain name is resolved from the folder that holds the
    // link.
    void link(const std::string& target, const std::string& name) const {
        ASSERT_EQ(::symlink(target.c_str(), folder_.file(name).c_str()), 0);
    }
    // The order of a folder's entries is not fixed, so the names are sorted by UTF-16 unit: B.TXT
    // precedes a.txt, as 0x42 is below 0x61. collect counts each entry here, so the total must
    // equal the number of callbacks.
    std::vector<String> names(const String& folder, const String& pattern) const {
        Collected c;
        const int32_t count = enumerateDirectory(&c, folder, pattern, collect);
        EXPECT_EQ(count, static_cast<int32_t>(c.names.size()));
        std::sort(c.names.begin(), c.names.end());
        return c.names;
    }

    test::TempFolder folder_;
};

TEST_F(DirectoryEntries, DotEntriesAloneCountNothing) {
    makeFolder("empty");
    // A null callback counts each entry found, so counted dot entries would give 2 here.
    EXPECT_EQ(enumerateDirectory(nullptr, path("empty"), u"*", nullptr), 0);
    EXPECT_EQ(enumerateDirectory(nullptr, path("empty"), u"*.txt", nullptr), 0);
}

TEST_F(DirectoryEntries, PatternsAndTheCallback) {
    for (const char* name : {"a.txt", "B.TXT", "c.png", "d.txt.bak"}) makeFile(name);
    // Matching ignores case and spans the whole name, which keeps d.txt.bak out.
    EXPECT_EQ(names(path(), u"*.txt"), (std::vector<String>{u"B.TXT", u"a.txt"}));
    EXPECT_EQ(names(path(), u"?.png"), (std::vector<String>{u"c.png"}));
    EXPECT_EQ(enumerateDirectory(nullptr, path(), u"*", nullptr), 4);
    Collected refused;
    refused.countIt = false;
    // Returning false keeps an entry out of the total without ending the listing: four names are
    // seen, none counted.
    EXPECT_EQ(enumerateDirectory(&refused, path(), u"*", collect), 0);
    EXPECT_EQ(refused.names.size(), 4u);
}

TEST_F(DirectoryEntries, TheStopFlagEndsAfterTheEntry) {
    for (const char* name : {"a", "b", "c"}) makeFile(name);
    Collected counted;
    counted.stopAfter = 1;
    EXPECT_EQ(enumerateDirectory(&counted, path(), u"*", collect), 1);
    EXPECT_EQ(counted.names.size(), 1u);
    Collected uncounted;
    uncounted.stopAfter = 1;
    uncounted.countIt = false;
    EXPECT_EQ(enumerateDirectory(&uncounted, path(), u"*", collect), 0);
    EXPECT_EQ(uncounted.names.size(), 1u);
    // A stop is no end of the search: a failing find-next is never asked.
    FailingFileSystem failing;
    failing.nextError = host::ERROR_INVALID_FUNCTION;
    fileSystemClass = &failing;
    EXPECT_EQ(enumerateDirectory(&counted, path(), u"*", collect), 1);
}

TEST_F(DirectoryEntries, EntriesDescribeTheirFiles) {
    makeFile("photo.large.jpg", "12345");
    makeFolder("sub");
    DirectoryEntry entry;
    ASSERT_TRUE(findDirectoryEntry(path("photo.large.jpg"), entry));
    EXPECT_EQ(entry.name, u"photo.large.jpg");
    // The position is that of the last dot, counted from 1: "photo.large" has 11 characters, so
    // the dot is the 12th.
    EXPECT_EQ(entry.extensionPos, 12);
    EXPECT_EQ(entry.shortName, entry.name);
    EXPECT_FALSE(entry.isDirectory);
    EXPECT_EQ(entry.size, 5);
    // The size on disk is the exact byte count here, not rounded up to whole blocks.
    EXPECT_EQ(entry.sizeOnDisk, 5);
    struct stat st;
    ASSERT_EQ(::stat(folder_.file("photo.large.jpg").c_str(), &st), 0);
    tm local{};
    // The entry's time is local time, so the file's timestamp is converted before the comparison.
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(entry.lastWrite.wYear, local.tm_year + 1900);
    EXPECT_EQ(entry.lastWrite.wHour, local.tm_hour);
    EXPECT_EQ(entry.lastWrite.wMinute, local.tm_min);
    ASSERT_TRUE(findDirectoryEntry(path("sub"), entry));
    EXPECT_TRUE(entry.isDirectory);
    // Without a dot the position is one past the end: 3 + 1 for "sub".
    EXPECT_EQ(entry.extensionPos, 4);
    EXPECT_EQ(entry.attributes & host::FILE_ATTRIBUTE_DIRECTORY, host::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(entry.size, 0);
    EXPECT_EQ(entry.sizeOnDisk, 0);
    EXPECT_FALSE(findDirectoryEntry(path("missing"), entry));
    // A trailing slash leaves no name to look up, so the existing folder is not found this way.
    EXPECT_FALSE(findDirectoryEntry(path("sub/"), entry));
}

TEST_F(DirectoryEntries, LinksToFolders) {
    makeFolder("target");
    makeFile("target/inside");
    link(folder_.file("target"), "absolute");
    link("target", "relative");
    EXPECT_EQ(names(path("absolute"), u"*"), (std::vector<String>{u"inside"}));
    DirectoryEntry entry;
    // A link to a folder carries both attributes at once, directory and reparse point.
    ASSERT_TRUE(findDirectoryEntry(path("relative"), entry));
    EXPECT_TRUE(entry.isDirectory);
    EXPECT_TRUE(entry.attributes & host::FILE_ATTRIBUTE_REPARSE_POINT);

    String target;
    // Starts as true so that the false below proves the call has written it.
    bool mountPoint = true;
    ASSERT_TRUE(readReparseTarget(path("absolute"), target, mountPoint));
    EXPECT_EQ(target, path("target"));
    EXPECT_FALSE(mountPoint);
    // A relative link names its target from its own folder.
    ASSERT_TRUE(readReparseTarget(path("relative"), target, mountPoint));
    EXPECT_EQ(target, path("target"));
    // A real folder and a missing path both give false: neither has a target to read.
    EXPECT_FALSE(readReparseTarget(path("target"), target, mountPoint));
    EXPECT_FALSE(readReparseTarget(path("missing"), target, mountPoint));
}

TEST_F(DirectoryEntries, ADeniedLinkIsFollowedToItsTarget) {
    makeFolder("target");
    makeFile("target/inside");
    link("target", "link");
    FailingFileSystem failing;
    // The prefix covers the link but not "target", so a second search on the resolved path can
    // succeed.
    failing.deniedPrefix = path("link");
    fileSystemClass = &failing;
    EXPECT_EQ(names(path("link"), u"*"), (std::vector<String>{u"inside"}));
    DirectoryEntry entry;
    ASSERT_TRUE(findDirectoryEntry(path("link"), entry));
    // The entry describes the folder that was reached, so it has the target's name and not the
    // link's.
    EXPECT_EQ(entry.name, u"target");
    // A denied folder that is no link stays denied.
    failing.deniedPrefix = path("target");
    EXPECT_THROW(enumerateDirectory(nullptr, path("target"), u"*", nullptr), DirectoryAccessDeniedError);
}

TEST_F(DirectoryEntries, AFolderWithoutAccessThroughItsLink) {
    // Mode bits do not hold back the superuser, so nothing would be denied and both checks would
    // fail.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
    makeFolder("closed");
    link("closed", "link");
    ASSERT_EQ(::chmod(folder_.file("closed").c_str(), 0), 0);
    // Following the link does not help here, because the target itself is closed. EXPECT rather
    // than ASSERT lets a failed check still reach the chmod that opens the folder again.
    EXPECT_THROW(enumerateDirectory(nullptr, path("link"), u"*", nullptr), DirectoryAccessDeniedError);
    EXPECT_THROW(enumerateDirectory(nullptr, path("closed"), u"*", nullptr), DirectoryAccessDeniedError);
    ::chmod(folder_.file("closed").c_str(), 0700);
}

TEST_F(DirectoryEntries, ErrorsBecomeTheThreeExceptions) {
    makeFile("file");
    // No match in an existing folder is a count of 0; a missing folder, or a file in a folder's
    // place, is an exception.
    EXPECT_EQ(enumerateDirectory(nullptr, path(), u"nothing*", nullptr), 0);
    EXPECT_THROW(enumerateDirectory(nullptr, path("missing"), u"*", nullptr), DirectoryNotFoundError);
    EXPECT_THROW(enumerateDirectory(nullptr, path("file"), u"*", nullptr), DirectoryNotFoundError);

    FailingFileSystem failing;
    fileSystemClass = &failing;
    // When find-first fails with an error that has no exception of its own, the message is the
    // folder's path; after a failed find-next, further down, it is the system's text for the code.
    failing.deniedPrefix = path();
    failing.firstError = host::ERROR_INVALID_FUNCTION;
    try {
        enumerateDirectory(nullptr, path(), u"*", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const DirectoryError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.message(), folder_.path());
    }
    // Find-first works again from here, so the count of 1 below is "file", found before find-next
    // fails.
    failing.deniedPrefix.clear();
    // How the search ends after the entries: the last error of the failed find-next.
    for (const uint32_t end : {host::ERROR_NO_MORE_FILES, host::ERROR_SUCCESS}) {
        failing.nextError = end;
        EXPECT_EQ(enumerateDirectory(nullptr, path(), u"*", nullptr), 1);
    }
    failing.nextError = host::ERROR_PATH_NOT_FOUND;
    EXPECT_THROW(enumerateDirectory(nullptr, path(), u"*", nullptr), DirectoryNotFoundError);
    failing.nextError = host::ERROR_ACCESS_DENIED;
    EXPECT_THROW(enumerateDirectory(nullptr, path(), u"*", nullptr), DirectoryAccessDeniedError);
    failing.nextError = host::ERROR_NOT_ENOUGH_MEMORY;
    try {
        enumerateDirectory(nullptr, path(), u"*", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const DirectoryError& error) {
        EXPECT_EQ(error.code(), 8);
        EXPECT_EQ(error.message(), systemErrorMessage(8));
    }
}

TEST_F(DirectoryEntries, RootsAndQuietAttributes) {
    // A root is a single slash, a drive with at most one separator of either kind, or a server and
    // share with at most one separator after them.
    for (const char16_t* root : {u"/", u"c:", u"C:\\", u"C:/", u"\\\\srv\\share", u"\\\\srv\\share\\", u"//srv/share"})
        EXPECT_TRUE(isDriveRoot(root)) << utf16ToUtf8(root);
    // A server without a share, a folder below the share and a doubled separator after the drive
    // all fall short of that.
    for (const char16_t* other : {u"", u"//", u"\\", u"C:\\x", u"/tmp", u"\\\\srv", u"\\\\srv\\share\\x", u"C:\\\\"})
        EXPECT_FALSE(isDriveRoot(other)) << utf16ToUtf8(other);
    makeFile("file");
    uint16_t attributes = 0;
    EXPECT_TRUE(fileAttributesQuiet(path("file"), attributes));
    EXPECT_EQ(attributes & host::FILE_ATTRIBUTE_DIRECTORY, 0);
    EXPECT_TRUE(fileAttributesQuiet(path(), attributes));
    EXPECT_EQ(attributes & host::FILE_ATTRIBUTE_DIRECTORY, host::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(fileAttributesQuiet(path("missing"), attributes));
}

// Reparse data as the system returns it: the fixed part, then the path buffer.
std::vector<uint8_t> reparseData(uint32_t tag, uint16_t substituteOffset, uint16_t substituteLength,
                                 uint16_t printOffset, uint16_t printLength, const std::u16string& names) {
    // The fixed part is 20 bytes for a symbolic link, which has a 4-byte flags field after the
    // four name fields, and 16 for a mount point. Offsets count from the end of this part.
    std::vector<uint8_t> data(tag == host::IO_REPARSE_TAG_SYMLINK ? 20 : 16);
    const uint16_t fields[] = {substituteOffset, substituteLength, printOffset, printLength};
    std::memcpy(data.data(), &tag, 4);
    // The name fields start at byte 8; bytes 4 to 7 stay zero.
    std::memcpy(data.data() + 8, fields, sizeof fields);
    const auto* bytes = reinterpret_cast<const uint8_t*>(names.data());
    data.insert(data.end(), bytes, bytes + names.size() * 2);
    return data;
}

TEST(ReparseData, BothNamesMustLieWithinTheReturnedBytes) {
    String name;
    uint32_t tag = 0;
    uint32_t flags = 0;
    // Offsets and lengths are in bytes, two per character: the substitute name is "sub" (0, 6) and
    // the print name "pr" (6, 4).
    const auto link = reparseData(host::IO_REPARSE_TAG_SYMLINK, 0, 6, 6, 4, u"subpr");
    ASSERT_TRUE(reparsePrintName(link.data(), link.size(), name, tag, flags));
    EXPECT_EQ(name, u"pr");
    // The print name may come first: bytes 0 to 3 are "ab", and the substitute name "c" follows at
    // 4.
    const auto mount = reparseData(host::IO_REPARSE_TAG_MOUNT_POINT, 4, 2, 0, 4, u"abc");
    ASSERT_TRUE(reparsePrintName(mount.data(), mount.size(), name, tag, flags));
    EXPECT_EQ(name, u"ab");
    EXPECT_EQ(tag, host::IO_REPARSE_TAG_MOUNT_POINT);
    const auto printOutside = reparseData(host::IO_REPARSE_TAG_SYMLINK, 0, 2, 2, 400, u"ab");
    EXPECT_FALSE(reparsePrintName(printOutside.data(), printOutside.size(), name, tag, flags));
    const auto printOffsetOutside = reparseData(host::IO_REPARSE_TAG_SYMLINK, 0, 2, 60000, 2, u"ab");
    EXPECT_FALSE(reparsePrintName(printOffsetOutside.data(), printOffsetOutside.size(), name, tag, flags));
    // The print name fits, but the substitute name would end at byte 6 of a 4-byte buffer; that
    // alone is enough for a refusal.
    const auto substituteOutside = reparseData(host::IO_REPARSE_TAG_SYMLINK, 2, 4, 0, 2, u"ab");
    EXPECT_FALSE(reparsePrintName(substituteOutside.data(), substituteOutside.size(), name, tag, flags));
    const auto otherTag = reparseData(0x80000017, 0, 2, 2, 2, u"ab");
    EXPECT_FALSE(reparsePrintName(otherTag.data(), otherTag.size(), name, tag, flags));
    // The same good data cut to 12 bytes ends inside the fixed part, before the print name's
    // fields.
    EXPECT_FALSE(reparsePrintName(link.data(), 12, name, tag, flags));
}

} // namespace
} // namespace zt
