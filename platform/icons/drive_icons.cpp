/*
 * Chooses an icon location for a drive or share root: the length of the root tells a share from a
 * drive letter, and the system's drive type decides the rest. A fixed drive is also compared with
 * the drive of the system folder, whose letter is kept in an atomic after the first query.
 */
#include "platform/icons/drive_icons.h"

#include <atomic>

#include "foundation/files/paths.h"
#include "host/kernel/file_system.h"
#include "platform/icons/shell_icon_service.h"

namespace zt {

namespace {

// What the system folder query is given room for.
constexpr uint32_t systemFolderBuffer = 281;
// Not a valid character, so it cannot be mistaken for a stored drive letter.
constexpr Char notComputed = 0xFFFF;
constexpr Char defaultSystemDrive = u'C';
// Drive letters take 2 characters, share roots at least 5 (\\a\b).
constexpr int32_t longestDriveRoot = 4;

std::atomic<Char> systemDrive{notComputed};

Char foldAscii(Char c) {
    return c >= u'a' && c <= u'z' ? static_cast<Char>(c - u'a' + u'A') : c;
}

} // namespace

Char systemDriveLetter() {
    // No lock is needed: threads that arrive together each ask the system and store the same
    // answer.
    Char letter = systemDrive.load();
    if (letter != notComputed) return letter;
    Char buffer[systemFolderBuffer] = {};
    const uint32_t length = host::GetSystemDirectoryW(buffer, systemFolderBuffer);
    // The call returns 0 on failure and the needed length when the buffer is too small; in both
    // cases the buffer holds no usable path.
    letter = length > 0 && length < systemFolderBuffer ? buffer[0] : defaultSystemDrive;
    systemDrive.store(letter);
    return letter;
}

String driveIconLocation(const String& root) {
    if (driveOrShareLength(root) > longestDriveRoot) return fixedIconLocation(FixedIcon::networkShare);
    switch (host::GetDriveTypeW(root.c_str())) {
    case host::DRIVE_UNKNOWN:
    case host::DRIVE_NO_ROOT_DIR:
        return fixedIconLocation(FixedIcon::unknownDrive);
    case host::DRIVE_REMOVABLE:
        return fixedIconLocation(FixedIcon::removableDrive);
    case host::DRIVE_FIXED:
        return !root.empty() && foldAscii(root[0]) == foldAscii(systemDriveLetter())
                   ? fixedIconLocation(FixedIcon::systemDrive)
                   : fixedIconLocation(FixedIcon::fixedDrive);
    case host::DRIVE_REMOTE:
        return fixedIconLocation(FixedIcon::networkDrive);
    case host::DRIVE_CDROM:
        return fixedIconLocation(FixedIcon::cdromDrive);
    case host::DRIVE_RAMDISK:
        return fixedIconLocation(FixedIcon::ramDisk);
    default:
        return fixedIconLocation(FixedIcon::fixedDrive);
    }
}

} // namespace zt
