/*
 * Wraps the system's registry calls in two layers. Static functions take a raw key handle and turn
 * the status into a bool, while an instance keeps one key open and reads values through them. The
 * start function looks up the extended save call and sets the factory that makes instances, and
 * the stop function undoes both.
 */
#include "platform/registry/registry_key.h"

#include <algorithm>
#include <vector>

#include "foundation/core/assert.h"
#include "host/winsys/libraries.h"
#include "platform/platform_texts.h"

namespace zt {

using namespace host;

RegistryKeyFactory registryKeyFactory = nullptr;
RegSaveKeyExProc saveKeyExEntry = nullptr;

namespace {

// The first buffer for a sub-key name, and the one for a retry when the system gives no length.
constexpr uint32_t keyNameBuffer = 260;
constexpr uint32_t longKeyNameBuffer = 0x4000;

HMODULE registryLibrary = 0;

RegistryKey* makeRegistryKey() {
    return new RegistryKey;
}

bool succeeded(LSTATUS status) {
    return status == static_cast<LSTATUS>(ERROR_SUCCESS);
}

} // namespace

// A key already held is closed first, so a failed open leaves the object closed instead of on the
// old key.
bool RegistryKey::open(Handle root, const String& path, uint8_t accessIndex) {
    ZT_ASSERT(accessIndex < std::size(registryAccessMasks), "registry access index outside the table");
    close();
    isOpen_ = openKey(root, path, registryAccessMasks[accessIndex], handle_);
    return isOpen_;
}

// isOpen_ decides, not the handle's value, so a second close, such as teardown's after an explicit
// one, does nothing.
void RegistryKey::close() {
    if (!isOpen_) return;
    closeKey(handle_);
    isOpen_ = false;
}

// Passing no data buffer makes the query report the size in bytes alone. The answer is -1 for a
// closed key, a failed query or a size that does not fit the signed result.
int32_t RegistryKey::valueSize(const String& name) {
    if (!isOpen_) return -1;
    uint32_t size = 0;
    if (!queryValue(handle_, name, nullptr, nullptr, size) || size > INT32_MAX) return -1;
    return static_cast<int32_t>(size);
}

// Asks for the size, then the data. A failed size query leaves text as it was, while a failed data
// query empties it.
bool RegistryKey::readString(const String& name, String& text) {
    const int32_t size = valueSize(name);
    if (size < 0) return false;
    text.clear();
    // Two bytes are the terminator alone.
    if (size < 3) return true;
    // Rounded up so that an odd size still fits the buffer the query is told of.
    text.assign((static_cast<std::size_t>(size) + 1) / 2, u'\0');
    // Goes in as the buffer's capacity and comes back as the bytes written; a value that has grown
    // since makes the query fail.
    uint32_t returned = static_cast<uint32_t>(size);
    if (!queryValue(handle_, name, nullptr, reinterpret_cast<uint8_t*>(text.data()), returned)) {
        text.clear();
        return false;
    }
    // A value that shrank since its size was asked may hold no character at all.
    const int64_t units = static_cast<int64_t>(returned / 2) - 1;
    // For "ab" and its terminator, 6 bytes come back, so 2 characters stay; 0 bytes give -1, which
    // is raised to 0.
    text.resize(static_cast<std::size_t>(std::clamp<int64_t>(units, 0, static_cast<int64_t>(text.size()))));
    return true;
}

// The default stands in only for a failed read; a value that is present but empty gives empty
// text.
String RegistryKey::readStringOr(const String& name, const String& defaultValue) {
    String text;
    return readString(name, text) ? text : defaultValue;
}

bool RegistryKey::createKey(Handle parent, const String& subKey, uint32_t access, Handle& result) {
    return succeeded(RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, 0, access, nullptr, &result, nullptr));
}

bool RegistryKey::deleteKey(Handle parent, const String& subKey) {
    return succeeded(RegDeleteKeyW(parent, subKey.c_str()));
}

bool RegistryKey::deleteValue(Handle key, const String& name) {
    return succeeded(RegDeleteValueW(key, name.c_str()));
}

bool RegistryKey::openKey(Handle parent, const String& subKey, uint32_t access, Handle& result) {
    return succeeded(RegOpenKeyExW(parent, subKey.c_str(), 0, access, &result));
}

void RegistryKey::closeKey(Handle key) {
    RegCloseKey(key);
}

bool RegistryKey::setValue(Handle key, const String& name, uint32_t type, const void* data, uint32_t size) {
    return succeeded(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const uint8_t*>(data), size));
}

bool RegistryKey::setValue(Handle key, const String& name, uint32_t type, const void* data, uint32_t size, uint32_t) {
    return setValue(key, name, type, data, size);
}

bool RegistryKey::enumValue(Handle key, uint32_t index, Char* name, uint32_t& nameLength, uint32_t& type,
                            uint32_t& dataSize, uint8_t* data) {
    return succeeded(RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataSize));
}

bool RegistryKey::queryValue(Handle key, const String& name, uint32_t* type, uint8_t* data, uint32_t& size) {
    return succeeded(RegQueryValueExW(key, name.c_str(), nullptr, type, data, &size));
}

// Also returns false past the last sub-key, so a caller can count the index up from 0 until it
// fails.
bool RegistryKey::enumKey(Handle key, uint32_t index, String& name) {
    std::vector<Char> buffer(keyNameBuffer);
    uint32_t length = keyNameBuffer;
    LSTATUS status = RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == static_cast<LSTATUS>(ERROR_MORE_DATA)) {
        // A reported length of 300 gives 301 units, leaving room for the terminator; one still at
        // 260 says nothing about the need, so the long buffer is taken.
        const uint32_t retry = length > keyNameBuffer ? length + 1 : longKeyNameBuffer;
        buffer.assign(retry, u'\0');
        length = retry;
        status = RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    }
    if (!succeeded(status)) return false;
    name.assign(buffer.data(), std::min<std::size_t>(length, buffer.size()));
    return true;
}

// Uses the extended call if the start function found it, otherwise the older one.
bool RegistryKey::saveKey(Handle key, const String& fileName) {
    if (saveKeyExEntry) return succeeded(saveKeyExEntry(key, fileName.c_str(), nullptr, REG_STANDARD_FORMAT));
    return succeeded(RegSaveKeyW(key, fileName.c_str(), nullptr));
}

void RegistryKey::teardown() {
    close();
    RefCountedObject::teardown();
}

void startRegistryKeyModule() {
    registryLibrary = LoadLibraryW(registryTexts.library);
    saveKeyExEntry = registryLibrary
                         ? reinterpret_cast<RegSaveKeyExProc>(GetProcAddress(registryLibrary, registryTexts.saveKeyEx))
                         : nullptr;
    registryKeyFactory = makeRegistryKey;
}

void stopRegistryKeyModule() {
    registryKeyFactory = nullptr;
    // Cleared before the library is freed, so that saveKey cannot call through a pointer into an
    // unloaded library.
    saveKeyExEntry = nullptr;
    if (registryLibrary) FreeLibrary(registryLibrary);
    registryLibrary = 0;
}

} // namespace zt
