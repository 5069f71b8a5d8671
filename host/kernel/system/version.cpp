/*
 * Keeps one process-wide system version behind a mutex and reports it in the Win32 structure.
 * GetVersionExA succeeds only while the stored version is marked available.
 */
#include "host/kernel/version.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/kernel/errors.h"

namespace host {

namespace {

struct VersionSlot {
    std::mutex lock;
    SystemVersion version;
};

VersionSlot& slot() {
    static VersionSlot s;
    return s;
}

} // namespace

bool GetVersionExA(OSVERSIONINFOA* info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Works on a copy, so all fields come from the same version even if another thread stores a
    // new one meanwhile.
    const SystemVersion v = systemVersion();
    if (!v.available) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // Copies at most one byte less than the field holds, so a long service pack name is cut and
    // the zero terminator stays.
    std::memcpy(info->szCSDVersion, v.servicePack.data(),
                std::min(v.servicePack.size(), sizeof info->szCSDVersion - 1));
    return true;
}

void setSystemVersion(const SystemVersion& version) {
    std::lock_guard guard(slot().lock);
    slot().version = version;
}

SystemVersion systemVersion() {
    std::lock_guard guard(slot().lock);
    return slot().version;
}

} // namespace host
