/*
 * Routes loading, entry lookup and freeing through one process-wide loader pointer, which starts
 * at the dlopen-based loader and can be swapped at run time. The free functions add the null
 * checks and the last errors, and the installed loader does the work. A handle has meaning just
 * for the loader that gave it, so it must be released before another one is installed. The fake
 * loader turns a library's index in its list into a handle and back.
 */
#include "host/kernel/shared_libraries.h"

#include <dlfcn.h>

#include <atomic>

#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"

namespace host {

namespace {

class SystemLibraryLoader : public LibraryLoader {
public:
    HMODULE load(const std::u16string& path) override {
        // Each library keeps its own symbols: two libraries that export one name never bind to
        // each other's entry.
        return reinterpret_cast<HMODULE>(dlopen(nativeName(path).c_str(), RTLD_NOW | RTLD_LOCAL));
    }
    void* entry(HMODULE library, const char* name) override {
        return library ? dlsym(reinterpret_cast<void*>(library), name) : nullptr;
    }
    void release(HMODULE library) override { dlclose(reinterpret_cast<void*>(library)); }
};

SystemLibraryLoader systemLoader;
// The release half of the exchange pairs with the acquire loads, so a thread that picks up a new
// loader also sees it fully set up.
std::atomic<LibraryLoader*> currentLoader{&systemLoader};

// Handles of made-up libraries: far from any address the system hands out.
constexpr HMODULE firstFakeHandle = 0x7E000000;
constexpr HMODULE fakeHandleStep = 0x10000;

std::u16string fileNameOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

HMODULE loadSharedLibrary(const char16_t* path) {
    const HMODULE library = path ? currentLoader.load(std::memory_order_acquire)->load(path) : 0;
    if (!library) SetLastError(ERROR_MOD_NOT_FOUND);
    return library;
}

void* sharedLibraryEntry(HMODULE library, const char* name) {
    void* entry = name ? currentLoader.load(std::memory_order_acquire)->entry(library, name) : nullptr;
    if (!entry) SetLastError(ERROR_PROC_NOT_FOUND);
    return entry;
}

void freeSharedLibrary(HMODULE library) {
    if (library) currentLoader.load(std::memory_order_acquire)->release(library);
}

LibraryLoader* setLibraryLoader(LibraryLoader* loader) {
    LibraryLoader* previous = currentLoader.exchange(loader ? loader : &systemLoader, std::memory_order_acq_rel);
    // The system loader is reported as null, so the result can be passed straight back to
    // setLibraryLoader to undo the change.
    return previous == &systemLoader ? nullptr : previous;
}

void FakeLibraryLoader::addLibrary(const std::u16string& fileName, EntryLookup entries,
                                   std::vector<std::u16string> needs) {
    libraries_.push_back({fileName, std::move(entries), std::move(needs)});
}

const FakeLibraryLoader::Library* FakeLibraryLoader::find(const std::u16string& fileName) const {
    for (const Library& l : libraries_)
        if (l.fileName == fileName) return &l;
    return nullptr;
}

HMODULE FakeLibraryLoader::load(const std::u16string& path) {
    requests_.push_back(path);
    const Library* library = find(fileNameOf(path));
    if (!library) return 0;
    // Needs are checked one level deep: what a needed library itself needs is not followed.
    for (const std::u16string& needed : library->needs)
        if (!find(needed)) return 0;
    // The third library added has index 2 and gets 0x7E000000 + 2 * 0x10000 = 0x7E020000.
    // Libraries are appended and not removed, so a handle stays valid when more are added.
    return firstFakeHandle + static_cast<HMODULE>(library - libraries_.data()) * fakeHandleStep;
}

const FakeLibraryLoader::Library* FakeLibraryLoader::byHandle(HMODULE library) const {
    // 0x7E020000 leads back to index 2, while 0x7E020001 lies between two steps and names no
    // library.
    if (library < firstFakeHandle || (library - firstFakeHandle) % fakeHandleStep) return nullptr;
    const std::size_t index = (library - firstFakeHandle) / fakeHandleStep;
    return index < libraries_.size() ? &libraries_[index] : nullptr;
}

void* FakeLibraryLoader::entry(HMODULE library, const char* name) {
    const Library* known = byHandle(library);
    return known && known->entries ? known->entries(name) : nullptr;
}

void FakeLibraryLoader::release(HMODULE library) {
    if (const Library* known = byHandle(library)) releases_.push_back(known->fileName);
}

} // namespace host
