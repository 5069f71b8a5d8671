#pragma once
// All registry access goes through RegistryKey: an open key whose every registry call is a
// virtual operation taking the key handle explicitly, so that a replacement class (one that
// redirects or records registry access) can stand in for the system registry. New keys come from
// the replaceable registryKeyFactory. Nothing here raises: failures are false, -1 or a default.
#include <cstdint>

#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "host/winsys/registry.h"

namespace zt {

class RegistryKey : public RefCountedObject {
public:
    using Handle = host::HKEY;

    // Closes any open key, then opens path below root with registryAccessMasks[accessIndex].
    bool open(Handle root, const String& path, uint8_t accessIndex);
    void close();
    // The size in bytes of the value's data; -1 when the key is not open or the query fails.
    int32_t valueSize(const String& name);
    // Any data read as UTF-16 text without its terminating zero.
    bool readString(const String& name, String& text);
    String readStringOr(const String& name, const String& defaultValue);

    Handle handle() const { return handle_; }
    bool isOpen() const { return isOpen_; }

    // One registry call each; true exactly when it returned ERROR_SUCCESS. Empty names are the
    // default value or the key itself. The order is the class's slot order (openKey fourth,
    // closeKey fifth, queryValue ninth), which replacements rely on.
    virtual bool createKey(Handle parent, const String& subKey, uint32_t access, Handle& result);
    virtual bool deleteKey(Handle parent, const String& subKey);
    virtual bool deleteValue(Handle key, const String& name);
    virtual bool openKey(Handle parent, const String& subKey, uint32_t access, Handle& result);
    virtual void closeKey(Handle key);
    virtual bool setValue(Handle key, const String& name, uint32_t type, const void* data, uint32_t size);
    // The same; the last argument is not used.
    virtual bool setValue(Handle key, const String& name, uint32_t type, const void* data, uint32_t size,
                          uint32_t unused);
    virtual bool enumValue(Handle key, uint32_t index, Char* name, uint32_t& nameLength, uint32_t& type,
                           uint32_t& dataSize, uint8_t* data);
    // type and data may be null; size is in and out, in bytes.
    virtual bool queryValue(Handle key, const String& name, uint32_t* type, uint8_t* data, uint32_t& size);
    // The name of the sub-key at index; name is not to be used after false.
    virtual bool enumKey(Handle key, uint32_t index, String& name);
    // Through the extended save entry point in the standard format when it was found, else the
    // plain save.
    virtual bool saveKey(Handle key, const String& fileName);

protected:
    void teardown() override;

private:
    Handle handle_ = 0;
    bool isOpen_ = false;
};

using RegistryKeyFactory = RegistryKey* (*)();
// Makes every new key object; the default factory makes a plain RegistryKey.
extern RegistryKeyFactory registryKeyFactory;

// The access masks callers choose by index: 0 reading, 1 reading and writing, 2 all access.
inline constexpr uint32_t registryAccessMasks[] = {host::KEY_READ, host::KEY_READ | host::KEY_WRITE,
                                                   host::KEY_ALL_ACCESS};
inline constexpr uint8_t registryReadAccess = 0;

// The extended save entry point, null when the registry library lacks it.
extern host::RegSaveKeyExProc saveKeyExEntry;

void startRegistryKeyModule();
void stopRegistryKeyModule();

} // namespace zt
