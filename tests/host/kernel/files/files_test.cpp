#include "host/kernel/files.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kernel/errors.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

constexpr uint32_t readWrite = GENERIC_READ | GENERIC_WRITE;
constexpr uint32_t shareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;

class Files : public ::testing::Test {
protected:
    HANDLE open(uint32_t access, uint32_t share, uint32_t creation = OPEN_ALWAYS) {
        return CreateFileW(name_.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, 0);
    }

    zt::test::TempFolder folder_;
    std::u16string name_ = [this] {
        const std::string path = folder_.file("shared.bin");
        return std::u16string(path.begin(), path.end());
    }();
};

TEST_F(Files, AnOpenConflictingWithAHeldOneIsASharingViolation) {
    // A second open is refused when either side wants what the other does not share.
    struct Case {
        const char* name;
        uint32_t heldAccess, heldShare, access, share;
        bool refused;
    } cases[] = {
        {"reader sharing all, reader sharing nothing", GENERIC_READ, shareBoth, GENERIC_READ, 0, true},
        {"reader sharing all, reader sharing reading", GENERIC_READ, shareBoth, GENERIC_READ, FILE_SHARE_READ, false},
        {"reader sharing reading, writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, shareBoth, true},
        {"writer, reader not sharing writing", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {"writer sharing all, reader sharing all", GENERIC_WRITE, shareBoth, GENERIC_READ, shareBoth, false},
        {"both sharing all", readWrite, shareBoth, readWrite, shareBoth, false},
        {"reader sharing nothing, reader sharing all", GENERIC_READ, 0, GENERIC_READ, shareBoth, true},
        {"writers sharing writing", GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HANDLE held = open(c.heldAccess, c.heldShare);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        SetLastError(ERROR_SUCCESS);
        const HANDLE second = open(c.access, c.share, OPEN_EXISTING);
        EXPECT_EQ(second == INVALID_HANDLE_VALUE, c.refused);
        EXPECT_EQ(shareConflict(c.heldAccess, c.heldShare, c.access, c.share), c.refused);
        if (c.refused)
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        else
            EXPECT_TRUE(CloseHandle(second));
        EXPECT_TRUE(CloseHandle(held));
    }
    // A closed handle holds nothing back.
    const HANDLE exclusive = open(GENERIC_READ, 0);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(exclusive));
}

TEST_F(Files, FilePointersUseAll64Bits) {
    const HANDLE file = open(readWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The low half is unsigned: 0x80000000 with a high half of 0 is 2 GiB, not a negative distance.
    int32_t high = 0;
    EXPECT_EQ(SetFilePointer(file, static_cast<int32_t>(0x80000000), &high, FILE_BEGIN), 0x80000000u);
    EXPECT_EQ(high, 0);
    // Past 4 GiB the position comes back in two halves.
    high = 1;
    EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    high = -1;
    EXPECT_EQ(SetFilePointer(file, -8, &high, FILE_CURRENT), 8u);
    EXPECT_EQ(high, 1);
    // Without a high half the distance is the signed low one.
    EXPECT_EQ(SetFilePointer(file, -8, nullptr, FILE_CURRENT), 0u);
    high = 0;
    EXPECT_EQ(SetFilePointer(file, 0, &high, FILE_CURRENT), 0u);
    EXPECT_EQ(high, 1);
    // The file itself stays empty until something is written.
    uint32_t sizeHigh = 7;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 0u);
    EXPECT_EQ(sizeHigh, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

} // namespace
} // namespace host
