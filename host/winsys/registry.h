#pragma once
// The registry in the shape of the advapi32 calls. Each predefined root shows the keys of a
// store: HKEY_CURRENT_USER a writable one (kept in memory until the platform layer installs its
// settings-file store), every other root an empty read-only one until a provider installs its
// view. Handles carry the access they were opened with, and every call checks it. The extended
// save entry point is also reachable through the built-in "advapi32" library, so a test can
// hide it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/file_system.h"

namespace host {

using HKEY = uintptr_t;
using LSTATUS = int32_t;
using REGSAM = uint32_t;

// The predefined roots, sign-extended as the 64-bit system gives them.
constexpr HKEY HKEY_CLASSES_ROOT = 0xFFFFFFFF80000000;
constexpr HKEY HKEY_CURRENT_USER = 0xFFFFFFFF80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0xFFFFFFFF80000002;
constexpr HKEY HKEY_USERS = 0xFFFFFFFF80000003;
constexpr HKEY HKEY_CURRENT_CONFIG = 0xFFFFFFFF80000005;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_DWORD_BIG_ENDIAN = 5;
constexpr uint32_t REG_LINK = 6;
constexpr uint32_t REG_MULTI_SZ = 7;
constexpr uint32_t REG_QWORD = 11;

// RegCreateKeyExW's options and dispositions, RegSaveKeyExW's formats.
constexpr uint32_t REG_OPTION_NON_VOLATILE = 0;
constexpr uint32_t REG_CREATED_NEW_KEY = 1;
constexpr uint32_t REG_OPENED_EXISTING_KEY = 2;
constexpr uint32_t REG_STANDARD_FORMAT = 1;
constexpr uint32_t REG_LATEST_FORMAT = 2;
constexpr uint32_t REG_NO_COMPRESSION = 4;

// Longest key and value names, in characters.
constexpr std::size_t registryNameLimit = 16383;

struct RegistryValue {
    std::u16string name;
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
};

// One key of a store: its values in the order they were first set, its sub-keys ordered by
// name ignoring case, as the system enumerates them.
struct RegistryKeyNode {
    std::u16string name;
    std::vector<RegistryValue> values;
    std::vector<std::shared_ptr<RegistryKeyNode>> subKeys;
    // Set when the key is deleted, so that handles still open on it fail.
    bool deleted = false;

    // Names compare ignoring case; an empty name is the default value.
    std::shared_ptr<RegistryKeyNode> findSubKey(const std::u16string& keyName) const;
    std::shared_ptr<RegistryKeyNode> addSubKey(const std::u16string& keyName);
    const RegistryValue* findValue(const std::u16string& valueName) const;
    void setValue(const std::u16string& valueName, uint32_t type, std::vector<uint8_t> data);
    bool removeValue(const std::u16string& valueName);
};

// What one predefined root shows. The registry asks the store for the root's keys on the root's
// first use and tells it of every change; calls run under the registry's lock, one at a time.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    // A store that is not writable answers every change with ERROR_ACCESS_DENIED.
    virtual bool writable() const = 0;
    // Fills the root key, which is empty on entry.
    virtual void load(RegistryKeyNode& root) = 0;
    // After each change, with the whole root key.
    virtual void save(const RegistryKeyNode& root) = 0;
};

// Puts a store behind a predefined root; its keys are loaded on the next use. Handles open on
// the old store's keys fail from then on. Null gives the root its default store back.
void setRegistryStore(HKEY root, std::unique_ptr<RegistryStore> store);

// Writes a key and everything below it to a file, for RegSaveKeyW/ExW; ERROR_SUCCESS or the
// error of the write. Without one, saving answers ERROR_NOT_SUPPORTED.
using RegistryKeyWriter = uint32_t (*)(const RegistryKeyNode& key, const char16_t* file);
void setRegistryKeyWriter(RegistryKeyWriter writer);

// A null or empty sub-key opens the key itself again; '\' separates the names of a path and
// empty names between separators are passed over.
LSTATUS RegOpenKeyExW(HKEY key, const char16_t* subKey, uint32_t options, REGSAM desired, HKEY* result);
LSTATUS RegCreateKeyExW(HKEY key, const char16_t* subKey, uint32_t reserved, char16_t* keyClass, uint32_t options,
                        REGSAM desired, const SECURITY_ATTRIBUTES* security, HKEY* result, uint32_t* disposition);
LSTATUS RegCloseKey(HKEY key);
// The sub-key must have no sub-keys of its own (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKeyW(HKEY key, const char16_t* subKey);
LSTATUS RegDeleteValueW(HKEY key, const char16_t* valueName);
// Without data the size alone is answered; a buffer too small gives ERROR_MORE_DATA and the size.
LSTATUS RegQueryValueExW(HKEY key, const char16_t* valueName, uint32_t* reserved, uint32_t* type, uint8_t* data,
                         uint32_t* size);
LSTATUS RegSetValueExW(HKEY key, const char16_t* valueName, uint32_t reserved, uint32_t type, const uint8_t* data,
                       uint32_t size);
// nameLength: in, the buffer's size in characters; out, the name's length without the zero.
// ERROR_MORE_DATA reports the lengths needed; ERROR_NO_MORE_ITEMS past the last one.
LSTATUS RegEnumValueW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameLength, uint32_t* reserved,
                      uint32_t* type, uint8_t* data, uint32_t* dataSize);
// Keys have no class here (an empty one) and no recorded write time (zero).
LSTATUS RegEnumKeyExW(HKEY key, uint32_t index, char16_t* name, uint32_t* nameLength, uint32_t* reserved,
                      char16_t* keyClass, uint32_t* classLength, FILETIME* lastWriteTime);
// Writes the key's subtree through the installed writer; an existing file is not replaced
// (ERROR_ALREADY_EXISTS).
LSTATUS RegSaveKeyW(HKEY key, const char16_t* file, const SECURITY_ATTRIBUTES* security);
LSTATUS RegSaveKeyExW(HKEY key, const char16_t* file, const SECURITY_ATTRIBUTES* security, uint32_t flags);

using RegSaveKeyExProc = LSTATUS (*)(HKEY key, const char16_t* file, const SECURITY_ATTRIBUTES* security,
                                     uint32_t flags);

} // namespace host
