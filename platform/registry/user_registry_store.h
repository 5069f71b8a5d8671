#pragma once
// The current user's registry keys as a settings text in the roaming application-data folder
// ($XDG_CONFIG_HOME/zoetrope/), read on the first use of HKEY_CURRENT_USER and written with the
// settings file's atomic save after every change. A damaged file gives empty keys and a log
// line, and is kept beside under another name when the next change is saved, rather than
// overwritten.
#include "foundation/core/types.h"
#include "host/winsys/registry.h"

namespace zt {

class UserRegistryStore : public host::RegistryStore {
public:
    // An empty name is the default file, looked up on first use; without a folder for it the
    // keys stay in memory.
    explicit UserRegistryStore(String fileName = {});
    bool writable() const override { return true; }
    void load(host::RegistryKeyNode& root) override;
    void save(const host::RegistryKeyNode& root) override;
    const String& fileName() const { return fileName_; }

private:
    String fileName_;
    bool keepDamagedFile_ = false;
};

// $XDG_CONFIG_HOME/zoetrope/registry.ini, or empty when there is no such folder.
String userRegistryFileName();

// Puts the store behind HKEY_CURRENT_USER and the settings-text writer behind the registry's
// key saving; the stop gives both back.
void startRegistryStoreModule();
void stopRegistryStoreModule();

} // namespace zt
