/*
 * Checks how the system version is read into the global osVersion and sorted into a
 * WindowsVersionClass. A test sets the version the host reports, and read() then clears, fills and
 * classifies in that order. Because osVersion and the kept class outlive a test, teardown returns
 * the host to its default version and reads again, which the last test depends on when it runs
 * after the others.
 */
#include "platform/system/os_version.h"

#include <gtest/gtest.h>

#include "host/kernel/version.h"

namespace zt {
namespace {

using C = WindowsVersionClass;

class OsVersionTest : public ::testing::Test {
protected:
    void TearDown() override {
        host::setSystemVersion({});
        read();
    }
    // Starts over, as the two modules do.
    static void read() {
        // Clearing first keeps values of an earlier version from surviving a failed query. The
        // class is kept last because it is derived from the fields just read.
        osVersion = {};
        readOsVersion();
        keepWindowsVersionClass();
    }
};

TEST_F(OsVersionTest, ClassesOfTheVersions) {
    struct Case {
        uint32_t platform, major, minor;
        const char* servicePack;
        WindowsVersionClass expected;
    };
    // Major and minor decide, with the service pack text counting only for 4.10 up to 4.89. There
    // it must be exactly " A ", with both spaces and the capital: "A" and " a " give windows98,
    // and at 4.90 the text no longer matters.
    const Case cases[] = {
        {2, 2, 0, "", C::unknown},
        {1, 3, 95, "", C::windowsNt3},
        {2, 3, 51, "", C::windowsNt3},
        {1, 4, 0, "", C::windows95},
        {2, 4, 0, "Service Pack 6", C::windows95}, // the family plays no part
        {1, 4, 10, "", C::windows98},
        {1, 4, 10, " A ", C::windows98SecondEdition},
        {1, 4, 10, " a ", C::windows98},
        {1, 4, 10, "A", C::windows98},
        {1, 4, 89, " A ", C::windows98SecondEdition},
        {1, 4, 90, " A ", C::windowsMe},
        {2, 5, 0, "", C::windows2000},
        {2, 5, 1, "Service Pack 3", C::windowsXp},
        {2, 5, 2, "", C::windowsServer2003},
        {2, 5, 7, "", C::windowsServer2003},
        {2, 6, 0, "", C::windowsVista},
        {2, 6, 1, "", C::windows7},
        {2, 6, 2, "", C::windows8},
        {2, 6, 3, "", C::windows81OrLater},
        {2, 7, 0, "", C::windows81OrLater},
        {2, 10, 0, "", C::windows81OrLater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.major << "." << c.minor << " '" << c.servicePack << "'");
        host::setSystemVersion({true, c.platform, c.major, c.minor, 1000, c.servicePack});
        read();
        // The class worked out now and the one kept by read() have to agree.
        EXPECT_EQ(classifyWindowsVersion(), c.expected);
        EXPECT_EQ(windowsVersionClass(), c.expected);
        EXPECT_EQ(osVersion.servicePack, c.servicePack);
    }
}

TEST_F(OsVersionTest, TheBuildOfTheOldFamilyKeepsItsLowWord) {
    // For platform 1 the high word, 0x040A, repeats version 4.10, so only 0x08AE (2222) is the
    // build. Platform 2 keeps the full number, shown with 0x00014A63, which does not fit in 16
    // bits.
    host::setSystemVersion({true, 1, 4, 10, 0x040A08AE, ""});
    read();
    EXPECT_EQ(osVersion.platformId, 1);
    EXPECT_EQ(osVersion.build, 0x08AEu);
    host::setSystemVersion({true, 2, 10, 0, 0x00014A63, ""});
    read();
    EXPECT_EQ(osVersion.build, 0x00014A63u);
}

TEST_F(OsVersionTest, AFailedQueryLeavesZerosAndClassZero) {
    // Major version 0 matches no known class, so the zeros left by the failure lead to C::unknown.
    host::SystemVersion failing;
    failing.available = false;
    host::setSystemVersion(failing);
    read();
    EXPECT_EQ(osVersion.platformId, 0);
    EXPECT_EQ(osVersion.major, 0u);
    EXPECT_EQ(osVersion.minor, 0u);
    EXPECT_EQ(osVersion.build, 0u);
    EXPECT_TRUE(osVersion.servicePack.empty());
    EXPECT_EQ(windowsVersionClass(), C::unknown);
}

TEST_F(OsVersionTest, TheModulesReadTheCurrentRelease) {
    // As the test program's module start left it.
    EXPECT_EQ(osVersion.platformId, 2);
    EXPECT_EQ(osVersion.major, 10u);
    EXPECT_EQ(osVersion.build, 19041u);
    EXPECT_EQ(windowsVersionClass(), C::windows81OrLater);
}

} // namespace
} // namespace zt
