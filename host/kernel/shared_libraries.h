#pragma once
// Shared libraries loaded at run time and their entries looked up by name, as the system's
// LoadLibrary and GetProcAddress do for a full path. What loads them is replaceable: the
// system's dynamic linker, or a FakeLibraryLoader whose libraries a test describes.
#include <functional>
#include <string>
#include <vector>

#include "host/kernel/module_handle.h"

namespace host {

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // 0 when the library cannot be loaded.
    virtual HMODULE load(const std::u16string& path) = 0;
    // Null when the library has no such entry.
    virtual void* entry(HMODULE library, const char* name) = 0;
    // Gives up one load of the library.
    virtual void release(HMODULE library) = 0;
};

// A path with a folder loads that file; a file name alone is looked up where the system keeps
// its libraries. 0 with ERROR_MOD_NOT_FOUND when it cannot be loaded. A library stays loaded
// until each of its loads has been freed; the FFmpeg libraries never are.
HMODULE loadSharedLibrary(const char16_t* path);
// The entry's address; null with ERROR_PROC_NOT_FOUND when the library has none of that name.
void* sharedLibraryEntry(HMODULE library, const char* name);
// Gives up one load; the library goes when none is left, and its entries with it. 0 is ignored.
void freeSharedLibrary(HMODULE library);

// Installs the loader the two calls above go through and returns the previous one; null
// restores the system's. The caller keeps the loader alive while it is installed.
LibraryLoader* setLibraryLoader(LibraryLoader* loader);

// Made-up libraries for tests, each known by its file name (the last part of the path that is
// asked for). A library that needs others fails to load when one of them is not known, as the
// system fails a library whose dependencies are missing. Entries are answered by the library's
// lookup function.
class FakeLibraryLoader : public LibraryLoader {
public:
    using EntryLookup = std::function<void*(const char* name)>;

    void addLibrary(const std::u16string& fileName, EntryLookup entries, std::vector<std::u16string> needs = {});
    HMODULE load(const std::u16string& path) override;
    void* entry(HMODULE library, const char* name) override;
    void release(HMODULE library) override;
    // Every path load was called with, in order.
    const std::vector<std::u16string>& loadRequests() const { return requests_; }
    // The file name of every library released, in order.
    const std::vector<std::u16string>& releases() const { return releases_; }

private:
    struct Library {
        std::u16string fileName;
        EntryLookup entries;
        std::vector<std::u16string> needs;
    };
    // The library of that file name, or null.
    const Library* find(const std::u16string& fileName) const;

    // The library of a handle load gave, or null.
    const Library* byHandle(HMODULE library) const;

    std::vector<Library> libraries_;
    std::vector<std::u16string> requests_;
    std::vector<std::u16string> releases_;
};

} // namespace host
