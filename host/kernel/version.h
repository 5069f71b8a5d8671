#pragma once
// The version query in the shape of the system call: the 8-bit OSVERSIONINFO record. There is
// no Windows version underneath; the answer is a fixed current NT release that tests replace
// with older systems or a failure.
#include <cstdint>
#include <string>

namespace host {

struct OSVERSIONINFOA {
    uint32_t dwOSVersionInfoSize;
    uint32_t dwMajorVersion;
    uint32_t dwMinorVersion;
    uint32_t dwBuildNumber;
    uint32_t dwPlatformId;
    char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

// Fails with ERROR_INVALID_PARAMETER unless the size field is 148, and when the answer is a failure.
bool GetVersionExA(OSVERSIONINFOA* info);

// What the version query answers: platform 2, version 10.0, build 19041 and no service pack
// unless a test says otherwise. The build is given as the system stores it (on platform 1 its
// high word repeats the version).
struct SystemVersion {
    bool available = true;
    uint32_t platformId = VER_PLATFORM_WIN32_NT;
    uint32_t major = 10;
    uint32_t minor = 0;
    uint32_t build = 19041;
    std::string servicePack;
};
void setSystemVersion(const SystemVersion& version);
SystemVersion systemVersion();

} // namespace host
