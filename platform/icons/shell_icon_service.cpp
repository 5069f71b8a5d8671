/*
 * Decides which icon stands for a file, folder, drive or file type, and answers with a location
 * string; pixels are made only when iconPicture is called. The service's methods mostly forward to
 * free functions, so other code can ask the same questions without the service. Starting the
 * module connects it to the icon, path and window-system code through global hooks. Start and stop
 * must alternate, because moduleDecoder holds one decoder at a time.
 */
#include "platform/icons/shell_icon_service.h"

#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "host/winsys/module_resources.h"
#include "imaging/icons/icon_locations.h"
#include "platform/display/monitor_list.h"
#include "platform/files/directory_entries.h"
#include "platform/files/path_macros.h"
#include "platform/icons/drive_icons.h"
#include "platform/icons/file_type_icons.h"
#include "platform/icons/folder_icons.h"
#include "platform/icons/icon_location_cache.h"
#include "platform/icons/module_resource_decoder.h"
#include "platform/icons/shell_icon_pictures.h"
#include "platform/platform_texts.h"

namespace zt {

namespace {

constexpr int32_t standardKindCount = 4;

// Owned here from start to stop; the window system is handed the same pointer.
ModuleResourceDecoder* moduleDecoder = nullptr;

int32_t fixedIconId(FixedIcon icon) {
    const ShippedIconIds& ids = shippedIconIds;
    // In the order of FixedIcon.
    const int32_t byIcon[] = {ids.application, ids.document,       ids.folder,      ids.unknownDrive,
                              ids.systemDrive, ids.fixedDrive,     ids.ramDisk,     ids.networkDrive,
                              ids.cdromDrive,  ids.removableDrive, ids.networkShare};
    // The enumerator's value is the index: folder is 2 and reads the third id. A new FixedIcon
    // needs its id at the same position in the table.
    return byIcon[static_cast<std::size_t>(icon)];
}

// Taking the array by reference fixes its length at two; a list of another length does not
// compile.
bool isOneOf(const String& extension, const char16_t* const (&extensions)[2]) {
    return sameTextIgnoringCase(extension, extensions[0]) || sameTextIgnoringCase(extension, extensions[1]);
}

int32_t monitorDpi() {
    // Only the horizontal DPI is used.
    return monitorList()->screenDpi().x;
}

} // namespace

String shippedIconLocation(int32_t id) {
    return iconGroupLocation(iconLibraryPaths().primary, id);
}

String fixedIconLocation(FixedIcon icon) {
    return shippedIconLocation(fixedIconId(icon));
}

String ShellIconService::standardIconLocation(int32_t kind) {
    ZT_ASSERT(kind >= 0 && kind <= standardKindCount, "standard icon kind outside 0..4");
    // Kind 0 has no table entry, so the others are shifted by one: kind 3 reads standardKinds[2].
    return kind == 0 ? String() : shippedIconLocation(shippedIconIds.standardKinds[kind - 1]);
}

String ShellIconService::fileTypeIconLocation(const String& extension) {
    // The qualifier is needed: without it the name would find this method and call itself without
    // end.
    return zt::fileTypeIconLocation(extension);
}

bool ShellIconService::folderIconLocation(const String& folder, String& location) {
    // The location is filled in even when the answer is false; it is then the default folder's.
    location = shellFolderIconLocation(folder);
    return location != fixedIconLocation(FixedIcon::folder);
}

bool ShellIconService::folderIconAndName(const String& folder, String& location, String& displayName) {
    return shellFolderIconAndName(folder, location, displayName);
}

String ShellIconService::fileIconLocation(const String& path) {
    return shellFileIconLocation(path);
}

Ref<ImageHandle> ShellIconService::iconPicture(const String& location, int32_t width, int32_t height) {
    return shellIconPicture(location, false, width, height);
}

String shellFileIconLocation(const String& path) {
    // The root of a ready drive is a directory as well, so it has to be tested before the
    // attributes, or it would be answered as a folder.
    if (isDriveRoot(path)) return driveIconLocation(path);
    uint16_t attributes = 0;
    const bool known = fileAttributesQuiet(path, attributes);
    // The attributes count only when they could be read. A folder that cannot be read goes on as a
    // file and is judged by its extension.
    if (known && (attributes & host::FILE_ATTRIBUTE_DIRECTORY)) return shellFolderIconLocation(path);
    const String extension = extractFileExt(path);
    if (isOneOf(extension, shellIconTexts.executableExtensions) || isIconFileExtension(extension))
        return known ? path : fixedIconLocation(FixedIcon::application);
    // An empty location means that the type has no icon of its own.
    const String location = fileTypeIconLocation(extension);
    return location.empty() ? fixedIconLocation(FixedIcon::document) : location;
}

void startShellIconModule() {
    startIconLocationCache();
    moduleDecoder = new ModuleResourceDecoder;
    host::setModuleResourceReader(moduleDecoder);
    iconPathResolver = resolvedPath;
    iconScreenDpi = monitorDpi;
    // Installed last, when the cache, the reader and the hooks it works with are already in place.
    setIconService(new ShellIconService);
}

void stopShellIconModule() {
    // The hooks go back to their plain defaults instead of null, so they can still be called after
    // the stop.
    iconScreenDpi = baseIconScreenDpi;
    iconPathResolver = unresolvedIconPath;
    // The window system must let go of the decoder before it is deleted, or it would keep a
    // dangling pointer.
    host::setModuleResourceReader(nullptr);
    delete moduleDecoder;
    moduleDecoder = nullptr;
    stopIconLocationCache();
}

} // namespace zt
