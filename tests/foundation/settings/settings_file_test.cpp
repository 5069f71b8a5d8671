/*
 * Checks loading and saving of settings documents for exact bytes, failures and permissions. The
 * fixture installs an in-memory file system, so its tests can preload files, limit space and
 * inspect results by path. The last test works in a real temporary folder, since it compares the
 * permissions the operating system reports. The checks for a .saving neighbour make sure that
 * neither a finished nor a failed save leaves one behind.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/core/ref.h"
#include "foundation/settings/settings_text.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/text/utf16.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// Already in the form the writer produces (CRLF breaks, two-space indent, no blanks around '='),
// so a load and save can be compared byte for byte, mark included.
const std::string sampleText = "\xEF\xBB\xBF"
                               "; kept\r\ntop=1\r\n[Main]\r\nname=value\r\ndefine block:v\r\n  inner=2\r\nend\r\n\r\n";

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

class SettingsFile : public ::testing::Test {
protected:
    test::MemoryFileSystem files;
    // Declared after files, so it is built after the file system it refers to and destroyed before
    // it.
    test::MemoryFileSystem::Installation installed{files};
};

TEST_F(SettingsFile, LoadSaveLoadKeepsEveryByte) {
    files.addFile(u"/doc.ini", bytesOf(sampleText));
    auto document = makeRef<SettingsDocument>();
    ASSERT_TRUE(document->loadFromFile(u"/doc.ini"));
    EXPECT_EQ(readSetting(document.get(), u"main", u"name", u""), u"value");
    ASSERT_TRUE(document->saveToFile(u"/doc2.ini"));
    EXPECT_EQ(files.content(u"/doc2.ini"), bytesOf(sampleText));
    EXPECT_FALSE(files.exists(u"/doc2.ini.saving"));
    auto again = makeRef<SettingsDocument>();
    ASSERT_TRUE(again->loadFromFile(u"/doc2.ini"));
    ASSERT_TRUE(again->saveToFile(u"/doc2.ini"));
    EXPECT_EQ(files.content(u"/doc2.ini"), bytesOf(sampleText));
}

TEST_F(SettingsFile, AMissingFileClearsTheTreeAndAnswersFalse) {
    auto document = makeRef<SettingsDocument>();
    writeSetting(document.get(), u"s", u"k", u"v");
    EXPECT_FALSE(document->loadFromFile(u"/missing.ini"));
    EXPECT_EQ(document->childCount(), 0);
}

TEST_F(SettingsFile, AFailedSaveLeavesTheOldFileIntact) {
    files.addFile(u"/doc.ini", bytesOf(sampleText));
    auto document = makeRef<SettingsDocument>();
    // Each line takes at least 26 bytes ("key0=", 19 characters of value, CRLF), so 5000 lines
    // need over 130000 bytes and cannot fit in the 40000 left below.
    for (int i = 0; i < 5000; ++i)
        writeSetting(document.get(), u"big", u"key" + fromAnsiString(std::to_string(i)), u"a long enough value");
    files.setCapacity(static_cast<int64_t>(sampleText.size()) + 40000);
    EXPECT_FALSE(document->saveToFile(u"/doc.ini"));
    EXPECT_EQ(files.content(u"/doc.ini"), bytesOf(sampleText));
    EXPECT_FALSE(files.exists(u"/doc.ini.saving"));

    // Space is ample again, so the second failure can come only from the short writes.
    files.setCapacity(1 << 30);
    files.setShortWrites(100);
    EXPECT_FALSE(document->saveToFile(u"/doc.ini"));
    EXPECT_EQ(files.content(u"/doc.ini"), bytesOf(sampleText));
}

TEST(SettingsFileOnDisk, SavingKeepsTheOldFilesPermissions) {
    test::TempFolder folder;
    std::string path = folder.file("doc.ini");
    std::ofstream(path) << "old=1\n";
    // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement
    // with default permissions would be noticed.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    auto document = makeRef<SettingsDocument>();
    ASSERT_TRUE(document->loadFromFile(fromAnsiString(path)));
    writeSetting(document.get(), u"", u"new", u"2");
    ASSERT_TRUE(document->saveToFile(fromAnsiString(path)));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    auto reread = makeRef<SettingsDocument>();
    ASSERT_TRUE(reread->loadFromFile(fromAnsiString(path)));
    EXPECT_EQ(readIntSetting(reread.get(), u"", u"new", 0), 2);
    EXPECT_EQ(readIntSetting(reread.get(), u"", u"old", 0), 1);
}

} // namespace
} // namespace zt
