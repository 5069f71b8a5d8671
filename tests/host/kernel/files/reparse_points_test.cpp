/*
 * Checks how folders and symbolic links are opened as objects of their own and how a link's target
 * is read back as a Windows reparse buffer. Each test creates its entries in a temporary folder,
 * opens them through CreateFileW with chosen flags and queries the handle with DeviceIoControl.
 * readReparse unpacks the buffer and checks its lengths on the way, so the tests compare only
 * names and flags. Ordinary files, missing paths and the compressed size query are covered too.
 */
#include "host/kernel/reparse_points.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/kernel/file_system.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

// Backup semantics allows a folder to be opened; the reparse flag makes the open stop at a link
// and not go on to its target.
constexpr uint32_t objectFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

class ReparsePoints : public ::testing::Test {
protected:
    std::u16string path(const std::string& name) const { return wideName(folder_.file(name)); }
    // Access 0 asks for neither reading nor writing, which is enough to query the object.
    HANDLE openObject(const std::string& name, uint32_t flags = objectFlags) const {
        return CreateFileW(path(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, 0);
    }
    void makeFile(const std::string& name, const std::string& content) const {
        std::ofstream(folder_.file(name), std::ios::binary) << content;
    }

    zt::test::TempFolder folder_;
};

struct ReparseData {
    SymbolicLinkReparseHeader header;
    std::u16string substitute;
    std::u16string print;
};

// Name offsets count bytes from the end of the header and lengths are bytes too, so "target" has a
// length of 12 for its 6 characters. A failed query is recorded but does not stop the helper,
// which then unpacks the zero-filled buffer.
ReparseData readReparse(HANDLE link) {
    std::vector<uint8_t> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    uint32_t returned = 0;
    EXPECT_TRUE(DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                static_cast<uint32_t>(buffer.size()), &returned, nullptr));
    ReparseData data{};
    std::memcpy(&data.header, buffer.data(), sizeof data.header);
    const auto name = [&](uint16_t offset, uint16_t length) {
        std::u16string text(length / 2, u'\0');
        std::memcpy(text.data(), buffer.data() + sizeof data.header + offset, length);
        return text;
    };
    data.substitute = name(data.header.substituteNameOffset, data.header.substituteNameLength);
    data.print = name(data.header.printNameOffset, data.header.printNameLength);
    // The two names fill everything after the header, with no gap, overlap or terminator: for
    // "target" that is the header plus 12 and 12 bytes.
    EXPECT_EQ(returned, sizeof data.header + data.header.substituteNameLength + data.header.printNameLength);
    // The length field leaves out the first 8 bytes, which hold the tag, the length itself and a
    // reserved field.
    EXPECT_EQ(data.header.reparseDataLength, returned - 8);
    return data;
}

TEST_F(ReparsePoints, FolderOpensOnlyWithBackupSemantics) {
    ASSERT_EQ(::mkdir(folder_.file("dir").c_str(), 0700), 0);
    EXPECT_EQ(openObject("dir", 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const HANDLE dir = openObject("dir", FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    // Values 0 to 2 are the descriptors of the standard streams, so a handle must lie above them.
    EXPECT_GE(dir, 3);
    // Starting at 1 shows that the failing call itself writes the 0 checked below.
    uint32_t returned = 1;
    uint8_t buffer[64];
    EXPECT_FALSE(DeviceIoControl(dir, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    EXPECT_EQ(returned, 0u);
    EXPECT_TRUE(CloseHandle(dir));
}

TEST_F(ReparsePoints, LinkOpensAsItselfAndReadsAsSymlinkBuffer) {
    ASSERT_EQ(::mkdir(folder_.file("target").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(folder_.file("target").c_str(), folder_.file("absolute").c_str()), 0);
    ASSERT_EQ(::symlink("target", folder_.file("relative").c_str()), 0);

    const HANDLE absolute = openObject("absolute");
    ASSERT_NE(absolute, INVALID_HANDLE_VALUE);
    const ReparseData a = readReparse(absolute);
    EXPECT_EQ(a.header.reparseTag, IO_REPARSE_TAG_SYMLINK);
    // Flags of 0 mark an absolute target; the relative flag tells a reader to join the target to
    // the link's own folder.
    EXPECT_EQ(a.header.flags, 0u);
    EXPECT_EQ(a.print, path("target"));
    // The substitute name equals the print name, with no NT path prefix in front.
    EXPECT_EQ(a.substitute, path("target"));
    CloseHandle(absolute);

    const HANDLE relative = openObject("relative");
    ASSERT_NE(relative, INVALID_HANDLE_VALUE);
    const ReparseData r = readReparse(relative);
    EXPECT_EQ(r.header.flags, SYMLINK_FLAG_RELATIVE);
    EXPECT_EQ(r.print, u"target");
    CloseHandle(relative);

    // Without open-reparse-point the link is opened through, as the folder it names.
    const HANDLE through = openObject("relative", FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(through, INVALID_HANDLE_VALUE);
    uint8_t buffer[64];
    // The count pointer is null here, and the call must still fail with the ordinary error.
    EXPECT_FALSE(
        DeviceIoControl(through, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    CloseHandle(through);
}

TEST_F(ReparsePoints, BuffersTooSmallAndOtherRequests) {
    // The target does not exist, which does not matter as the link is opened as itself.
    ASSERT_EQ(::symlink("somewhere/else", folder_.file("link").c_str()), 0);
    const HANDLE link = openObject("link");
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    uint8_t buffer[64] = {};
    uint32_t returned = 0;
    // Ten bytes cannot hold even the header, so this is a different error from the cut-off names
    // below.
    EXPECT_FALSE(DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, 10, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Thirty bytes hold the header and part of the names: the buffer is filled and the call still
    // reports failure.
    EXPECT_FALSE(DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, 30, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(returned, 30u);
    SymbolicLinkReparseHeader header;
    std::memcpy(&header, buffer, sizeof header);
    // "somewhere/else" has 14 characters, so 28 bytes: the header gives the full length although
    // the names were cut, and a caller can work out the size it needs.
    EXPECT_EQ(header.printNameLength, 28u);
    EXPECT_FALSE(DeviceIoControl(link, 0x90028, nullptr, 0, buffer, sizeof buffer, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(link);
}

TEST_F(ReparsePoints, OrdinaryFilesOpenAsBeforeAndMissingPathsFail) {
    makeFile("plain", "abc");
    // Both object flags are set on a plain file to show that they do not get in the way of reading
    // it.
    const HANDLE file =
        CreateFileW(path("plain").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, objectFlags, 0);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[3];
    uint32_t read = 0;
    EXPECT_TRUE(ReadFile(file, bytes, 3, &read));
    EXPECT_EQ(read, 3u);
    CloseHandle(file);
    EXPECT_EQ(openObject("missing"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ReparsePoints, CompressedSizeIsTheFileSize) {
    makeFile("five", "12345");
    // The 7 must be overwritten with 0, since a caller joins both halves into one size.
    uint32_t high = 7;
    EXPECT_EQ(GetCompressedFileSizeW(path("five").c_str(), &high), 5u);
    EXPECT_EQ(high, 0u);
    // The failure value could also be the low half of a real size, so the last error is what
    // settles it.
    EXPECT_EQ(GetCompressedFileSizeW(path("missing").c_str(), &high), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
} // namespace host
