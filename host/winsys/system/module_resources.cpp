/*
 * Loads files as data modules, for their resources alone, and serves strings from them. A file's
 * bytes stay in memory under a new handle until it is freed, and an installed reader, not owned
 * here, finds the resources in them. One lock guards the reader, the modules and their strings,
 * and it is held while the reader runs, so a reader must not call back into these functions.
 */
#include "host/winsys/module_resources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "host/kernel/errors.h"
#include "host/kernel/files.h"
#include "host/winsys/libraries.h"

namespace host {

namespace {

constexpr HMODULE firstDataModule = 0x60000000;
constexpr HMODULE dataModuleStep = 0x10000;
// As the system marks the modules it loads as data: the low bits set, so that no such handle
// is taken for a module loaded as code.
constexpr HMODULE dataModuleMark = 2;

struct DataModule {
    std::vector<uint8_t> bytes;
    // The strings asked for so far, kept while the module lives: LoadStringW hands out pointers
    // to them.
    std::map<uint32_t, std::u16string> strings;
};

struct DataModules {
    std::mutex lock;
    ModuleResourceReader* reader = nullptr;
    std::map<HMODULE, std::unique_ptr<DataModule>> modules;
    // Handles are never reused, so a freed one stays invalid.
    HMODULE next = firstDataModule;
};

DataModules& dataModules() {
    static DataModules m;
    return m;
}

} // namespace

// Gives back the reader set before, so that a caller can restore it; with null set, no further
// data module loads.
ModuleResourceReader* setModuleResourceReader(ModuleResourceReader* reader) {
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    return std::exchange(m.reader, reader);
}

ModuleResourceReader* moduleResourceReader() {
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    return m.reader;
}

HMODULE LoadLibraryExW(const char16_t* name, uintptr_t file, uint32_t flags) {
    if (file || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!(flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE))) return LoadLibraryW(name);
    auto module = std::make_unique<DataModule>();
    // Read before the lock is taken, so that a slow disk does not hold up other threads.
    if (!readWholeFile(name, maxDataModuleBytes, module->bytes)) return 0;
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    // A negative count refuses the file; 0 passes, so a module without icons still loads.
    if (!m.reader || m.reader->iconGroupCount(module->bytes.data(), module->bytes.size()) < 0) {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return 0;
    }
    // The first handle is 0x60000002 and the next 0x60010002; a file loaded twice gets two
    // handles, each freed by itself.
    const HMODULE handle = m.next | dataModuleMark;
    m.next += dataModuleStep;
    m.modules.emplace(handle, std::move(module));
    return handle;
}

bool freeDataModule(HMODULE module) {
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    // The module's bytes and strings go with it, which ends the pointers LoadStringW gave out.
    return m.modules.erase(module) > 0;
}

bool isDataModule(HMODULE module) {
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    return m.modules.count(module) > 0;
}

int32_t LoadStringW(HINSTANCE instance, UINT id, char16_t* buffer, int32_t size) {
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DataModules& m = dataModules();
    std::lock_guard guard(m.lock);
    const auto found = m.modules.find(instance);
    const std::u16string* text = nullptr;
    if (found != m.modules.end()) {
        DataModule& module = *found->second;
        auto known = module.strings.find(id);
        std::u16string read;
        // An empty string counts as missing and is not kept, so the reader is asked again next
        // time.
        if (known == module.strings.end() && m.reader &&
            m.reader->string(module.bytes.data(), module.bytes.size(), id, read) && !read.empty())
            known = module.strings.emplace(id, std::move(read)).first;
        if (known != module.strings.end()) text = &known->second;
    }
    if (!text) {
        if (size > 0) buffer[0] = 0;
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // With size 0 the buffer must have room for a pointer: it receives the address of the kept
    // text.
    if (size == 0) {
        *reinterpret_cast<const char16_t**>(buffer) = text->data();
        return static_cast<int32_t>(text->size());
    }
    // One unit is left for the closing zero: "Hello" with size 4 gives "Hel" and returns 3.
    const auto copied = static_cast<int32_t>(std::min<std::size_t>(text->size(), static_cast<std::size_t>(size - 1)));
    std::copy_n(text->begin(), copied, buffer);
    buffer[copied] = 0;
    return copied;
}

} // namespace host
