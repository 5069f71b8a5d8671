/*
 * Looks up a file type's icon location in the cache, then in the classes root and last in the
 * machine's classes, and caches what it made of the answer. Executables get a fixed icon before
 * the registry is asked.
 */
#include "platform/icons/file_type_icons.h"

#include "foundation/core/ref.h"
#include "foundation/text/utf16.h"
#include "imaging/icons/icon_locations.h"
#include "platform/icons/icon_location_cache.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/platform_texts.h"
#include "platform/registry/registry_key.h"

namespace zt {

String fileTypeIconLocation(const String& extension) {
    if (const std::optional<String> cached = iconLocationCacheFind(extension)) return *cached;
    if (sameTextIgnoringCase(extension, shellIconTexts.executableExtensions[0]))
        return fixedIconLocation(FixedIcon::application);
    const String key = caseFold(extension, 1, static_cast<int32_t>(extension.size()));
    String found = readTypeIconLocation(host::HKEY_CLASSES_ROOT, shellIconTexts.rootClassesPrefix, extension);
    if (found.empty())
        found = readTypeIconLocation(host::HKEY_LOCAL_MACHINE, shellIconTexts.machineClassesPrefix, extension);
    // Nothing is cached for such an answer, so the registry is asked again next time.
    if (found.size() <= 1) return found;
    String path, icon;
    // Only the path part is normalised and the tail is put back: in "a.dll",3 the closing quote is
    // not the last character, so the whole text would keep its quotes. The tail is cut by the
    // length of path, which must therefore be the unchanged start of found.
    const String location = splitIconLocation(found, path, icon)
                                ? normaliseIconLocation(path) + found.substr(path.size())
                                : normaliseIconLocation(found);
    iconLocationCacheInsert(key, location);
    return location;
}

String readTypeIconLocation(host::HKEY root, const String& prefix, const String& extension) {
    Ref<RegistryKey> key = Ref<RegistryKey>::adopt(registryKeyFactory());
    if (!key->open(root, prefix + extension, registryReadAccess)) return {};
    String type = key->readStringOr({}, {});
    // The same key object is opened again below for the class.
    key->close();
    if (type.empty()) type = extension;
    if (!key->open(root, prefix + type + shellIconTexts.defaultIconSuffix, registryReadAccess)) return {};
    return key->readStringOr({}, {});
}

String normaliseIconLocation(const String& path) {
    String text = path;
    // The size test keeps a single quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
    if (text.find_first_of(u"\\/") == String::npos) text = shellIconTexts.systemFolderPrefix + text;
    return text;
}

} // namespace zt
