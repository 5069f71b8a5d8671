/*
 * Turns the text of an icon location into an IconFile, either straight from an icon file or by
 * picking an icon group out of a PE file and rebuilding it in memory. resolveIconLocation parses
 * the text, chooses between the shared system library and a stream of its own, finds the group and
 * hands the rebuilt bytes to IconFile. The shared library is opened on first need and kept in one
 * global record, whose mutex guards its fields and its stream's position. startIconLocationModule
 * has to create that mutex before the library is used.
 */
#include "imaging/icons/icon_locations.h"

#include <algorithm>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/streams/stream.h"
#include "foundation/text/numbers.h"
#include "foundation/text/utf16.h"
#include "foundation/threads/sync.h"
#include "imaging/icons/icon_group.h"
#include "imaging/icons/icon_service.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

using namespace iconServiceTexts;

// Group names the fallback translation reads as numbers: the decimal texts of resource ids.
constexpr std::size_t maxNumberDigits = 9;

struct ParsedLocation {
    String path;
    bool hasSuffix = false;
    // When true the group is looked up by name and ordinal is ignored; when false ordinal decides.
    bool byName = false;
    String name;
    int32_t ordinal = 0;
};

// "x.dll,-3" gives the name "3"; "x.dll,-" leaves the name empty, so byName stays false and
// ordinal 0 picks the first group; "x.dll,2" gives ordinal 2. Without a comma the default group
// name is searched for.
ParsedLocation parseLocation(const String& location) {
    ParsedLocation p;
    String suffix;
    if (!splitIconLocation(location, p.path, suffix)) return {location, false, true, String(defaultGroupName), 0};
    p.hasSuffix = true;
    if (!suffix.empty() && suffix[0] == groupNameMark) {
        p.name = suffix.substr(1);
        p.byName = !p.name.empty();
        return p;
    }
    p.ordinal = std::max(0, parseIntDefault(suffix, 0));
    return p;
}

// Nine digits at most keep the later parseInt in range: 999999999 still fits in an int32_t, while
// ten digits might not.
bool isDecimalName(const String& name) {
    return !name.empty() && name.size() <= maxNumberDigits &&
           std::all_of(name.begin(), name.end(), [](Char c) { return c >= u'0' && c <= u'9'; });
}

// The open system library, shared by every caller under the lock.
struct Library {
    GlobalMutex lock = 0;
    std::optional<IconLibraryPaths> replacedPaths;
    std::optional<String> primaryPath;
    Stream* stream = nullptr;
    PeResourceReader* reader = nullptr;
    bool fallbackInUse = false;
};

// One record for the process; its lock has to be held for the fields as well as for seeks and
// reads on its stream.
Library library;

// Callers hold the lock.
void closeLibrary() {
    // This drops the record's own references. A resolveIconLocation call still at work holds its
    // own, so its stream and reader outlive the closing.
    releaseAndClear(library.reader);
    releaseAndClear(library.stream);
    library.fallbackInUse = false;
    library.primaryPath.reset();
}

// Callers hold the lock.
IconLibraryPaths currentPaths() {
    if (library.replacedPaths) return *library.replacedPaths;
    return {primaryLibrary, alternativeLibrary, fallbackLibrary};
}

// Callers hold the lock.
const String& primaryPath() {
    // Resolved once and kept until closeLibrary. The reference points into the shared record, so
    // it must not be used after the lock is released.
    if (!library.primaryPath) library.primaryPath = iconPathResolver(currentPaths().primary);
    return *library.primaryPath;
}

// The resource tree is read from a copy in memory, which is quick to walk; the file stays open
// for the icons' data. False when the file cannot be opened or is no PE file.
bool openLibraryFile(const String& path, bool fallback) {
    // The record is filled after the tree was read successfully, so a candidate that fails leaves
    // it untouched and openLibrary can try the next one.
    Ref<Stream> stream = openReadStreamHook(path);
    if (!stream) return false;
    Ref<PeResourceReader> reader = PeResourceReader::create();
    bool read = false;
    tryDecode([&] {
        Ref<MemoryStream> copy = MemoryStream::create();
        copy->loadFromStream(*stream);
        read = reader->read(*copy);
    });
    if (!read) return false;
    library.stream = stream.detach();
    library.reader = reader.detach();
    library.fallbackInUse = fallback;
    return true;
}

// Callers hold the lock. False when no library can be opened.
bool openLibrary() {
    if (library.reader) return true;
    const IconLibraryPaths paths = currentPaths();
    const String alternative = iconPathResolver(paths.alternative);
    // The order sets the precedence, and the first file that opens and parses ends the chain. The
    // last candidate alone sets fallbackInUse, which turns on the number translation.
    return (fileExists(alternative) && openLibraryFile(alternative, false)) || openLibraryFile(primaryPath(), false) ||
           openLibraryFile(iconPathResolver(paths.fallback), true);
}

// The file takes over the stream; null when its directory is cut short.
Ref<IconFile> iconFileOver(Ref<Stream> stream, const String& name) {
    Ref<IconFile> file;
    tryDecode([&] { file = IconFile::create(stream.detach(), true, name); });
    return file;
}

// Moves the position of pe while it copies, so a stream that other threads share needs the lock
// around this call.
Ref<MemoryStream> rebuiltGroup(Stream* pe, const PeResourceEntry* group) {
    Ref<MemoryStream> out = MemoryStream::create();
    bool rebuilt = false;
    if (!tryDecode([&] { rebuilt = iconGroupToIcoStream(pe, out.get(), group); }) || !rebuilt) return nullptr;
    // Writing left the position at the end; the icon file has to be read from the start.
    out->seek(0);
    return out;
}

} // namespace

// "a,b.dll,2" splits into "a,b.dll" and "2", because the last comma counts. path is written before
// icon is cut out, so it must not be the same object as location.
bool splitIconLocation(const String& location, String& path, String& icon) {
    const std::size_t comma = location.rfind(locationSeparator);
    path = location.substr(0, comma);
    icon = comma == String::npos ? String() : location.substr(comma + 1);
    return comma != String::npos;
}

String iconGroupLocation(const String& path, int32_t id) {
    return path + locationSeparator + groupNameMark + intToStr(id);
}

bool isIconFileExtension(const String& extension) {
    return std::any_of(std::begin(iconFileExtensions), std::end(iconFileExtensions),
                       [&](const char16_t* e) { return sameTextIgnoringCase(extension, e); });
}

// Numbers without a case of their own give 5, so the result is a usable number for every input: 2
// becomes 1, 23 becomes 116, 1000 becomes 5.
int32_t fallbackIconIndex(int32_t n) {
    switch (n) {
    case 2:
    case 15:
        return 1;
    case 4:
        return 5;
    case 23:
        return 116;
    case 28:
    case 29:
        return 6;
    case 30:
    case 37:
        return 12;
    case 31:
        return 11;
    case 32:
    case 36:
    case 75:
        return 9;
    case 33:
        return 10;
    case 34:
        return 13;
    case 35:
        return 8;
    case 143:
        return 172;
    case 174:
        return 4;
    default:
        return 5;
    }
}

// Entries of other types do not count towards the ordinal, and a negative or too large one matches
// nothing. The entry returned belongs to the reader, so the reader must be kept alive while it is
// used.
PeResourceEntry* findIconGroup(const PeResourceReader* reader, bool byName, const String& name, int32_t ordinal) {
    int32_t groups = 0;
    for (int32_t i = 0; reader && i < reader->entryCount(); ++i) {
        PeResourceEntry* e = reader->entry(i);
        if (e->type != iconGroupResourceType) continue;
        if (byName ? e->name == name : groups == ordinal) return e;
        ++groups;
    }
    return nullptr;
}

Ref<IconFile> resolveIconLocation(const String& location) {
    ParsedLocation p = parseLocation(location);
    if (!p.hasSuffix && isIconFileExtension(extractFileExt(p.path))) {
        Ref<Stream> file = openReadStreamHook(p.path);
        return file ? iconFileOver(std::move(file), location) : nullptr;
    }
    const String path = iconPathResolver(p.path);
    Ref<Stream> stream;
    Ref<PeResourceReader> reader;
    bool shared;
    {
        GlobalMutexGuard guard(library.lock);
        // File names alone are compared, without their directories, so a location that names the
        // primary library in another directory also gets the shared one.
        shared = sameFileName(extractFileName(path), extractFileName(primaryPath()));
        if (shared) {
            if (!openLibrary()) return nullptr;
            // References of its own let this call go on after the lock is released, even if
            // another thread closes the library meanwhile.
            stream = Ref<Stream>::share(library.stream);
            reader = Ref<PeResourceReader>::share(library.reader);
            // Group ordinals and non-decimal names are not translated. With the fallback open,
            // ",-2" looks for the group "1".
            if (library.fallbackInUse && p.byName && isDecimalName(p.name))
                p.name = intToStr(fallbackIconIndex(parseInt(p.name)));
        }
    }
    if (!shared) {
        stream = openReadStreamHook(path);
        if (!stream) return nullptr;
        reader = PeResourceReader::create();
        if (!reader->read(*stream)) return nullptr;
    }
    const PeResourceEntry* group = findIconGroup(reader.get(), p.byName, p.name, p.ordinal);
    if (!group) return nullptr;
    Ref<MemoryStream> rebuilt;
    if (shared) {
        // The lock is taken a second time since the copying seeks in the shared stream. The search
        // above needs none: it reads the finished entry list and leaves the stream alone.
        GlobalMutexGuard guard(library.lock);
        rebuilt = rebuiltGroup(stream.get(), group);
    } else {
        rebuilt = rebuiltGroup(stream.get(), group);
    }
    return rebuilt ? iconFileOver(std::move(rebuilt), location) : nullptr;
}

Ref<ImageHandle> loadIconAtSize(const String& location, int32_t width, int32_t height, bool stepDown) {
    Ref<IconFile> file = resolveIconLocation(location);
    return file ? file->bestEntry(width, height, stepDown) : nullptr;
}

IconLibraryPaths iconLibraryPaths() {
    GlobalMutexGuard guard(library.lock);
    return currentPaths();
}

// Closing also drops the cached primary path, which would otherwise still name the replaced
// library.
void setIconLibraryPaths(const IconLibraryPaths& paths) {
    GlobalMutexGuard guard(library.lock);
    library.replacedPaths = paths;
    closeLibrary();
}

// The functions that take the lock rely on this having run first.
void startIconLocationModule() {
    createGlobalMutex(library.lock);
}

void stopIconLocationModule() {
    GlobalMutexGuard guard(library.lock);
    closeLibrary();
    library.replacedPaths.reset();
}

} // namespace zt
