/*
 * Loads the current user's keys from a settings file and saves them back, with fileName_ and
 * keepDamagedFile_ carrying state from load to save. load has to come first: it finds the default
 * file name, without which save does nothing.
 */
#include "platform/registry/user_registry_store.h"

#include "foundation/core/ref.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/logging/logging.h"
#include "foundation/settings/settings_tree.h"
#include "platform/files/special_folders.h"
#include "platform/platform_texts.h"
#include "platform/registry/registry_text.h"

namespace zt {

UserRegistryStore::UserRegistryStore(String fileName)
    : fileName_(std::move(fileName)) {}

void UserRegistryStore::load(host::RegistryKeyNode& root) {
    if (fileName_.empty()) fileName_ = userRegistryFileName();
    if (fileName_.empty() || !fileExists(fileName_)) return;
    const Ref<SettingsDocument> document = Ref<SettingsDocument>::adopt(newSettingsDocument());
    if (document->loadFromFile(fileName_) && readRegistryKeyText(*document, root)) return;
    // Drops whatever was read before the failure, so that half a file is never taken for the
    // whole.
    root = host::RegistryKeyNode{};
    keepDamagedFile_ = true;
    logText(registryTexts.logBrokenStore + fileName_);
}

void UserRegistryStore::save(const host::RegistryKeyNode& root) {
    if (fileName_.empty()) return;
    // The damaged file is moved aside before anything is written. If that fails the flag stays
    // set, nothing is written over the file, and the next save tries again.
    if (keepDamagedFile_ && fileSystemClass->replaceFile(fileName_ + registryTexts.brokenSuffix, fileName_))
        keepDamagedFile_ = false;
    forceDirectories(extractFilePath(fileName_, false));
    if (keepDamagedFile_ || saveRegistryKeyFile(root, fileName_.c_str()) != host::ERROR_SUCCESS)
        logText(registryTexts.logStoreNotWritten + fileName_);
}

// Only builds the name; save creates the folder when it first writes.
String userRegistryFileName() {
    const String folder = specialFolderPath(host::CSIDL_APPDATA);
    if (folder.empty()) return {};
    return joinPath(joinPath(folder, registryTexts.userStoreFolder), registryTexts.userStoreFile);
}

void startRegistryStoreModule() {
    host::setRegistryKeyWriter(saveRegistryKeyFile);
    host::setRegistryStore(host::HKEY_CURRENT_USER, std::make_unique<UserRegistryStore>());
}

// Undoes the start in reverse order, removing the store before the writer.
void stopRegistryStoreModule() {
    host::setRegistryStore(host::HKEY_CURRENT_USER, nullptr);
    host::setRegistryKeyWriter(nullptr);
}

} // namespace zt
