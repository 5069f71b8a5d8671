/*
 * Reads the Windows version into osVersion and reduces it to one class for other code to compare.
 * keepWindowsVersionClass has to run after readOsVersion and before releaseOsVersionText, because
 * telling the two Windows 98 editions apart needs the service-pack text. Until then
 * windowsVersionClass answers unknown.
 */
#include "platform/system/os_version.h"

#include <cstring>

#include "host/kernel/version.h"
#include "platform/platform_texts.h"

namespace zt {

OsVersion osVersion;

namespace {

WindowsVersionClass keptClass = WindowsVersionClass::unknown;

} // namespace

void readOsVersion() {
    host::OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!host::GetVersionExA(&info)) return;
    osVersion.platformId = static_cast<int32_t>(info.dwPlatformId);
    osVersion.major = info.dwMajorVersion;
    osVersion.minor = info.dwMinorVersion;
    // On the Windows 9x platform the high word repeats the major and minor version, so 0x040A08AE
    // becomes build 2222.
    osVersion.build =
        info.dwPlatformId == host::VER_PLATFORM_WIN32_WINDOWS ? info.dwBuildNumber & 0xFFFF : info.dwBuildNumber;
    // The bound copes with a text that fills the array without a terminator.
    osVersion.servicePack.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion - 1));
}

WindowsVersionClass classifyWindowsVersion() {
    using C = WindowsVersionClass;
    const uint32_t major = osVersion.major;
    const uint32_t minor = osVersion.minor;
    if (major <= 2) return C::unknown;
    if (major == 3) return C::windowsNt3;
    if (major == 4) {
        if (minor < 10) return C::windows95;
        if (minor >= 90) return C::windowsMe;
        return osVersion.servicePack == platformTexts.secondEditionServicePack ? C::windows98SecondEdition
                                                                               : C::windows98;
    }
    if (major == 5) return minor == 0 ? C::windows2000 : minor == 1 ? C::windowsXp : C::windowsServer2003;
    // The enumerators follow the minor version: 6.1 gives 10 + 1, windows7, while 6.3 falls
    // through to the last class.
    if (major == 6 && minor <= 2) return static_cast<C>(static_cast<int32_t>(C::windowsVista) + minor);
    return C::windows81OrLater;
}

WindowsVersionClass windowsVersionClass() {
    return keptClass;
}

void releaseOsVersionText() {
    osVersion.servicePack.clear();
}

void keepWindowsVersionClass() {
    keptClass = classifyWindowsVersion();
}

} // namespace zt
