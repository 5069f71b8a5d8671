/*
 * Puts a registry store built from the shared MIME database behind the classes root and another
 * behind the machine's root, and resets both at the stop.
 */
#include "platform/registry/classes_root.h"

#include <memory>
#include <vector>

#include "host/winsys/mime_classes.h"
#include "platform/icons/shell_icon_service.h"
#include "platform/platform_texts.h"

namespace zt {

namespace {

// Pairs each generic icon name with the location of its shipped icon; it runs once per store, so
// each gets its own list.
std::vector<host::GenericIconLocation> genericIconLocations() {
    std::vector<host::GenericIconLocation> locations;
    for (const GenericIconId& icon : genericIconIds) locations.emplace_back(icon.name, shippedIconLocation(icon.id));
    return locations;
}

} // namespace

void startClassesRootModule() {
    host::setRegistryStore(host::HKEY_CLASSES_ROOT,
                           std::make_unique<host::MimeClassesStore>(u"", genericIconLocations()));
    host::setRegistryStore(host::HKEY_LOCAL_MACHINE, std::make_unique<host::MimeClassesStore>(
                                                         shellIconTexts.machineClassesKey, genericIconLocations()));
}

void stopClassesRootModule() {
    host::setRegistryStore(host::HKEY_CLASSES_ROOT, nullptr);
    host::setRegistryStore(host::HKEY_LOCAL_MACHINE, nullptr);
}

} // namespace zt
