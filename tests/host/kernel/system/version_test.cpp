/*
 * Checks the version record that GetVersionExA fills from a settable system version. Tests replace
 * that version for the whole process, so the fixture puts the default back after each one.
 */
#include "host/kernel/version.h"

#include <gtest/gtest.h>

#include <string>

#include "host/kernel/errors.h"

namespace host {
namespace {

class VersionQuery : public ::testing::Test {
protected:
    void TearDown() override { setSystemVersion({}); }
};

TEST_F(VersionQuery, AnswersACurrentNtReleaseByDefault) {
    OSVERSIONINFOA info{};
    // The caller has to state the record's size before the call; a wrong size is refused.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 19041u);
    EXPECT_EQ(info.szCSDVersion[0], 0);
}

TEST_F(VersionQuery, SizeFieldAndFailureAreChecked) {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = 156; // the extended record is not kept
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetVersionExA(nullptr));
    SystemVersion failing;
    failing.available = false;
    setSystemVersion(failing);
    info.dwOSVersionInfoSize = sizeof info;
    EXPECT_FALSE(GetVersionExA(&info));
    // The failed query has left the cleared record as it was.
    EXPECT_EQ(info.dwMajorVersion, 0u);
}

TEST_F(VersionQuery, ServicePackTextIsCutToTheRecord) {
    // The build number carries the version in its high word: 0x04 and 0x0A are 4 and 10, and the
    // low word 0x08AE is build 2222.
    setSystemVersion({true, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A08AE, std::string(200, 'x')});
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    // The build comes as the system stores it; readers mask it.
    EXPECT_EQ(info.dwBuildNumber, 0x040A08AEu);
    // The field holds 128 characters, so 127 of the 200 remain and the last place goes to the
    // terminator.
    EXPECT_EQ(std::string(info.szCSDVersion), std::string(127, 'x'));
}

} // namespace
} // namespace host
