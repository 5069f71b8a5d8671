#pragma once
// The shell's answers to the icon service: icon locations per file extension from the registry,
// per folder from its settings file, per drive from its kind, and pictures through the icon-file
// and PE readers, else through the system's icon extraction. The fixed locations name icons of
// the shipped icon library.
#include <cstdint>

#include "foundation/core/types.h"
#include "imaging/icons/icon_service.h"

namespace zt {

enum class FixedIcon {
    application,
    document,
    folder,
    unknownDrive,
    systemDrive,
    fixedDrive,
    ramDisk,
    networkDrive,
    cdromDrive,
    removableDrive,
    networkShare,
};

// The location of a fixed icon in the primary library ("library,-id").
String fixedIconLocation(FixedIcon icon);
// The location of the shipped icon with that id.
String shippedIconLocation(int32_t id);

class ShellIconService : public IconService {
public:
    // 0 empty, 1 to 4 the standard icons; any other kind is an assertion.
    String standardIconLocation(int32_t kind) override;
    String fileTypeIconLocation(const String& extension) override;
    // True when the folder has an icon other than the default folder's.
    bool folderIconLocation(const String& folder, String& location) override;
    bool folderIconAndName(const String& folder, String& location, String& displayName) override;
    String fileIconLocation(const String& path) override;
    // shellIconPicture without resampling.
    Ref<ImageHandle> iconPicture(const String& location, int32_t width, int32_t height) override;
};

// A drive or share root: its drive's icon; a folder: its own icon when it is customised, else
// the default folder's; an executable or icon file: itself (the default application's when it
// cannot be read); any other file: its type's icon, else the default document's.
String shellFileIconLocation(const String& path);

// Installs the service, the expansion of paths and the screen DPI it asks for, and the reader of
// PE resources that icon extraction goes through; the stop takes the last two back and empties
// the extension cache (the service itself is freed with the icon service module).
void startShellIconModule();
void stopShellIconModule();

} // namespace zt
