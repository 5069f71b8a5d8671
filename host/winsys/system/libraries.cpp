/*
 * Answers the program's library calls from a fixed table of built-in names instead of files on
 * disk. A name is folded to a table index, the index becomes a handle, and later calls turn the
 * handle back into the index to reach the load count and the procedures. One locked state holds
 * the counts, the hidden names and the procedures added at run time. Hiding a library affects
 * lookups by its name: a handle got earlier still frees it and still finds procedures not hidden
 * themselves.
 */
#include "host/winsys/libraries.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "host/kernel/errors.h"
#include "host/winsys/module_resources.h"
#include "host/winsys/names.h"
#include "host/winsys/system_services.h"

namespace host {

namespace {

constexpr HMODULE programModule = 0x400000;
// A handle is this base plus the table index times the step: dsound, index 1, gets 0x7F010000.
constexpr HMODULE firstLibraryHandle = 0x7F000000;
constexpr HMODULE libraryHandleStep = 0x10000;

struct BuiltInLibrary {
    const char16_t* name;
    // The window system itself is linked into the program: loaded from the start, never unloaded.
    bool linked;
};
constexpr BuiltInLibrary builtInLibraries[] = {
    {u"advapi32", false}, {u"dsound", false},  {u"dwmapi", false}, {u"dwrite", false},
    {u"gdi32", false},    {u"shell32", false}, {u"user32", true},  {u"wtsapi32", false},
};
constexpr std::size_t libraryCount = std::size(builtInLibraries);

struct Libraries {
    std::mutex lock;
    int32_t loads[libraryCount] = {};
    std::set<std::u16string> hiddenLibraries;
    std::set<std::pair<std::u16string, std::string>> hiddenProcedures;
    std::map<std::pair<std::u16string, std::string>, FARPROC> addedProcedures;
};

Libraries& libraries() {
    static Libraries l;
    return l;
}

// "user32.dll" and "user32" both become "user32"; a name that is just ".dll" keeps its four
// characters.
std::u16string baseName(const char16_t* name) {
    std::u16string s = foldedName(name);
    if (s.size() > 4 && s.compare(s.size() - 4, 4, u".dll") == 0) s.resize(s.size() - 4);
    return s;
}

// The library's index, or libraryCount when the name is not built in.
std::size_t indexOf(const std::u16string& base) {
    for (std::size_t i = 0; i < libraryCount; ++i)
        if (base == builtInLibraries[i].name) return i;
    return libraryCount;
}

std::size_t indexOfHandle(HMODULE library) {
    // Handles below the base, such as the program's own 0x400000, or between two steps are no
    // library; one past the table is cut to libraryCount.
    if (library < firstLibraryHandle || (library - firstLibraryHandle) % libraryHandleStep) return libraryCount;
    return std::min<std::size_t>((library - firstLibraryHandle) / libraryHandleStep, libraryCount);
}

HMODULE handleOf(std::size_t index) {
    return firstLibraryHandle + index * libraryHandleStep;
}

// Callers hold the lock.
bool isLoaded(const Libraries& l, std::size_t index) {
    return index < libraryCount && (l.loads[index] > 0 || builtInLibraries[index].linked);
}

} // namespace

HMODULE GetModuleHandleW(const char16_t* name) {
    if (!name) return programModule;
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::u16string base = baseName(name);
    std::size_t i = indexOf(base);
    if (!isLoaded(l, i) || l.hiddenLibraries.count(base)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return handleOf(i);
}

HMODULE LoadLibraryW(const char16_t* name) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::u16string base = baseName(name);
    std::size_t i = indexOf(base);
    if (i == libraryCount || l.hiddenLibraries.count(base)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Each load needs its own FreeLibrary before a library that is not linked counts as unloaded.
    ++l.loads[i];
    return handleOf(i);
}

BOOL FreeLibrary(HMODULE library) {
    // Data modules are tried first, before this file's lock is taken, so the two locks are not
    // held together.
    if (freeDataModule(library)) return TRUE;
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::size_t i = indexOfHandle(library);
    if (!isLoaded(l, i)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A linked library may stand at 0 loads; freeing it then still succeeds, and the count does
    // not go negative.
    if (l.loads[i] > 0) --l.loads[i];
    return TRUE;
}

FARPROC GetProcAddress(HMODULE library, const char* name) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::size_t i = indexOfHandle(library);
    if (!isLoaded(l, i)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC procedure = name ? builtInProcedure(builtInLibraries[i].name, name) : nullptr;
    // An added procedure only fills a gap: it cannot replace one that builtInProcedure finds.
    if (!procedure && name) {
        auto added = l.addedProcedures.find({builtInLibraries[i].name, name});
        if (added != l.addedProcedures.end()) procedure = added->second;
    }
    // A null name has left procedure null, so this test stops before a string would be built from
    // the name.
    if (!procedure || l.hiddenProcedures.count({builtInLibraries[i].name, name})) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return procedure;
}

void addBuiltInProcedure(const char16_t* library, const char* name, FARPROC procedure) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    l.addedProcedures[{baseName(library), name}] = procedure;
}

void setLibraryHidden(const char16_t* name, bool hidden) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    if (hidden)
        l.hiddenLibraries.insert(baseName(name));
    else
        l.hiddenLibraries.erase(baseName(name));
}

void setProcedureHidden(const char16_t* library, const char* name, bool hidden) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::pair<std::u16string, std::string> key{baseName(library), name};
    if (hidden)
        l.hiddenProcedures.insert(key);
    else
        l.hiddenProcedures.erase(key);
}

// Load counts and added procedures stay as they are.
void showAllLibraries() {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    l.hiddenLibraries.clear();
    l.hiddenProcedures.clear();
}

// Counts the LoadLibraryW calls not yet freed, so user32 gives 0 until it is loaded by name,
// although it is linked.
int32_t libraryLoadCount(const char16_t* name) {
    Libraries& l = libraries();
    std::lock_guard guard(l.lock);
    std::size_t i = indexOf(baseName(name));
    return i == libraryCount ? 0 : l.loads[i];
}

} // namespace host
