/*
 * Finds the icon and display name of a folder, treating drive roots apart from ordinary folders.
 * For an ordinary folder the attributes are checked first, then the settings file is loaded, and
 * its keys are read in a fixed order of preference. Without a usable answer the default folder
 * icon is given. A display name may refer to a string inside a module, which is then opened just
 * long enough to copy that string.
 */
#include "platform/icons/folder_icons.h"

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/split_text.h"
#include "host/kernel/file_system.h"
#include "host/winsys/libraries.h"
#include "host/winsys/module_resources.h"
#include "platform/files/directory_entries.h"
#include "platform/files/path_macros.h"
#include "platform/icons/drive_icons.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/platform_texts.h"
#include "platform/registry/registry_key.h"

namespace zt {

namespace {

const ShellIconTexts& texts = shellIconTexts;

// The key's value when the settings' section has the key.
std::optional<String> settingsValue(const SettingsDocument& settings, const char16_t* key) {
    const SettingsContainer* section = findSection(&settings, texts.folderSettingsSection);
    const SettingsNode* node = section ? SettingsContainer::findNamed(section, key) : nullptr;
    // A missing key and a key with an empty value are different answers; folderSettingsIcon relies
    // on that.
    if (!node) return std::nullopt;
    return SettingsNode::getString(node);
}

String classDefaultIcon(const String& classId) {
    Ref<RegistryKey> key = Ref<RegistryKey>::adopt(registryKeyFactory());
    if (!key->open(host::HKEY_CLASSES_ROOT, texts.classIdPrefix + classId + texts.defaultIconSuffix,
                   registryReadAccess))
        return {};
    return key->readStringOr({}, {});
}

// String id of the module, read as data unless the module is loaded already.
String moduleString(const String& path, uint32_t id) {
    // This call does not add a reference to a loaded module, so only a handle obtained by the load
    // below may be freed.
    host::HMODULE module = host::GetModuleHandleW(path.c_str());
    const bool loadedHere = !module;
    if (loadedHere)
        module = host::LoadLibraryExW(path.c_str(), 0,
                                      host::LOAD_LIBRARY_AS_DATAFILE | host::LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return {};
    const char16_t* text = nullptr;
    // With a buffer length of 0 the call stores a pointer to the string inside the module and
    // returns its length. That string has no terminating zero, so the length must be used, and it
    // must be copied before the module is freed.
    const int32_t length = host::LoadStringW(module, id, reinterpret_cast<char16_t*>(&text), 0);
    String name = length > 0 && text ? String(text, static_cast<std::size_t>(length)) : String();
    if (loadedHere) host::FreeLibrary(module);
    return name;
}

} // namespace

Ref<SettingsDocument> customFolderSettings(const String& folder) {
    uint16_t attributes = 0;
    // One of the marking attributes is enough. Folders without them are turned away here, before a
    // file is opened.
    if (!fileAttributesQuiet(folder, attributes) || !(attributes & host::FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & texts.customFolderAttributes))
        return nullptr;
    Ref<SettingsDocument> settings = Ref<SettingsDocument>::adopt(newSettingsDocument());
    if (!settings->loadFromFile(joinPath(folder, texts.folderSettingsFile))) return nullptr;
    return settings;
}

String folderSettingsIcon(const SettingsDocument& settings) {
    // A key that is present decides even when its value is empty: the later keys are then not
    // read, and the callers fall back to the default icon.
    if (const std::optional<String> location = settingsValue(settings, texts.iconLocationKey)) return *location;
    if (const std::optional<String> file = settingsValue(settings, texts.iconFileKey)) {
        const std::optional<String> index = settingsValue(settings, texts.iconIndexKey);
        // File "a.dll" and index "3" give "a.dll,3", the same form as a full location.
        return index ? *file + u"," + *index : *file;
    }
    if (const std::optional<String> classId = settingsValue(settings, texts.classIdKey))
        return classDefaultIcon(*classId);
    return {};
}

String folderSettingsDisplayName(const SettingsDocument& settings) {
    const String value = settingsValue(settings, texts.displayNameKey).value_or(String());
    if (value.empty() || value[0] != texts.stringResourceMark) return value;
    SplitText fields;
    fields.split(toUtf8Text(value.substr(1)), ',');
    // "@lib.dll,-5" gives the fields "lib.dll" and "-5", so string 5 of that module is read. A
    // relative module path has been resolved against the program folder.
    if (fields.fieldCount() != 2) return {};
    const String path = resolvedPath(fields.fieldString(0));
    const int32_t number = fields.fieldInt(1, 0);
    if (number >= 0 || !fileExists(path)) return {};
    // Negating in 64 bits keeps the smallest 32-bit number from overflowing.
    return moduleString(path, static_cast<uint32_t>(-int64_t(number)));
}

String shellFolderIconLocation(const String& folder) {
    if (isDriveRoot(folder)) return driveIconLocation(folder);
    const Ref<SettingsDocument> settings = customFolderSettings(folder);
    const String icon = settings ? folderSettingsIcon(*settings) : String();
    return icon.empty() ? fixedIconLocation(FixedIcon::folder) : icon;
}

bool shellFolderIconAndName(const String& folder, String& location, String& displayName) {
    displayName.clear();
    if (isDriveRoot(folder)) {
        location = driveIconLocation(folder);
        if (!location.empty()) return true;
        // The caller gets a location to show even when the answer is false.
        location = fixedIconLocation(FixedIcon::unknownDrive);
        return false;
    }
    if (const Ref<SettingsDocument> settings = customFolderSettings(folder)) {
        // The name is read before the icon is tested, so a false answer can still come with a
        // display name.
        displayName = folderSettingsDisplayName(*settings);
        location = folderSettingsIcon(*settings);
        if (!location.empty()) return true;
    }
    location = fixedIconLocation(FixedIcon::folder);
    return false;
}

} // namespace zt
