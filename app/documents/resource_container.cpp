/*
 * Opens a document's files by name in two stages. A check on the text alone reduces the name to a
 * relative form, then openFound tries that form and, only if it is missing, the spelling matched
 * against the folders. Opening, testing and resolving all go through openFound, so even a test for
 * existence opens the file for a moment. Nothing is remembered between calls: each search lists
 * the folders again.
 */
#include "app/documents/resource_container.h"

#include <algorithm>
#include <vector>

#include "app/app_texts.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/fixed_texts.h"
#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "host/kernel/errors.h"

namespace zt {

namespace {

// Keeps empty parts: "a//b/" gives "a", "", "b" and "", and an empty text gives one empty part.
// checkResourceName relies on this and skips them itself.
std::vector<String> components(const String& relative) {
    std::vector<String> parts;
    std::size_t start = 0;
    // The comparison includes the size so that a trailing separator still yields its last, empty
    // part.
    while (start <= relative.size()) {
        std::size_t end = relative.find(pathSeparator, start);
        if (end == String::npos) end = relative.size();
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The name as a log line can carry it: control characters would start lines of their own.
String loggable(const String& name) {
    String text = name;
    for (Char& c : text)
        if (c < 32) c = appTexts::logUnsafeCharacter;
    return text;
}

void logRefusal(const String& name, const String& reason) {
    currentLogger()->log(appTexts::resourceRefusedText + loggable(name) + appTexts::resourceReasonSeparator + reason);
}

const char16_t* refusalReason(ResourceNameCheck check) {
    switch (check) {
    case ResourceNameCheck::absolute:
        return appTexts::resourceAbsoluteName;
    case ResourceNameCheck::driveOrShare:
        return appTexts::resourceDriveOrShare;
    case ResourceNameCheck::parentStep:
        return appTexts::resourceParentStep;
    case ResourceNameCheck::nulCharacter:
        return appTexts::resourceNulCharacter;
    // Neither has a refusal text; openFound deals with both before it asks for a reason.
    case ResourceNameCheck::accepted:
    case ResourceNameCheck::empty:
        break;
    }
    return u"";
}

// A missing folder on the way counts the same as a missing file, so either one starts the search
// ignoring case.
bool isMissing(uint32_t error) {
    return error == host::ERROR_FILE_NOT_FOUND || error == host::ERROR_PATH_NOT_FOUND;
}

// The names of a folder's entries, without "." and "..".
std::vector<String> folderEntries(const String& folder) {
    std::vector<String> names;
    FindData data;
    const FileHandle search = fileSystemClass->findFirst(joinPath(folder, texts::allEntriesPattern), data);
    // A folder that cannot be listed reads as empty, and the search then finds no match in it.
    if (search == host::INVALID_HANDLE_VALUE) return names;
    do {
        // The name sits in a fixed array and ends at the first NUL; what follows is not part of
        // it.
        const auto end = std::find(data.cFileName.begin(), data.cFileName.end(), u'\0');
        String name(data.cFileName.begin(), end);
        if (name != u"." && name != u"..") names.push_back(std::move(name));
    } while (fileSystemClass->findNext(search, data));
    fileSystemClass->findClose(search);
    return names;
}

} // namespace

ResourceNameCheck checkResourceName(const String& name, String& relative) {
    relative.clear();
    if (name.empty()) return ResourceNameCheck::empty;
    if (name.find(u'\0') != String::npos) return ResourceNameCheck::nulCharacter;
    // Tested before the leading separator, because a share form starts with one too and would be
    // reported as absolute.
    if (driveOrShareLength(name) > 0) return ResourceNameCheck::driveOrShare;
    if (isPathSeparator(name[0])) return ResourceNameCheck::absolute;
    String unified = name;
    // Done before splitting, so that the ".." in "a\..\b" shows up as a component of its own.
    std::replace(unified.begin(), unified.end(), u'\\', pathSeparator);
    for (const String& part : components(unified)) {
        // Refused even where the path would stay inside the folder, as in "a/../b". The parts
        // gathered so far are dropped, so a refused name leaves no relative form.
        if (part == u"..") {
            relative.clear();
            return ResourceNameCheck::parentStep;
        }
        // "./img//a.png" becomes "img/a.png".
        if (part.empty() || part == u".") continue;
        if (!relative.empty()) relative += pathSeparator;
        relative += part;
    }
    // A name made only of "." and separators, such as "./", leaves nothing and counts as empty.
    return relative.empty() ? ResourceNameCheck::empty : ResourceNameCheck::accepted;
}

Ref<Stream> ResourceContainer::open(const String& name) {
    String found;
    return openFound(name, found);
}

bool ResourceContainer::exists(const String& name) {
    String found;
    return static_cast<bool>(openFound(name, found));
}

String ResourceContainer::resolve(const String& name) {
    String found;
    // Joins the spelling found on disk, not the one asked for. The stream is only a proof that the
    // file opens and is dropped here.
    return openFound(name, found) ? joinPath(folder_, found) : String();
}

Ref<FileStream> ResourceContainer::openFound(const String& name, String& found) {
    found.clear();
    String relative;
    const ResourceNameCheck check = checkResourceName(name, relative);
    // An empty name gives null without a log line, unlike a refused one.
    if (check == ResourceNameCheck::empty) return nullptr;
    if (check != ResourceNameCheck::accepted) {
        logRefusal(name, refusalReason(check));
        return nullptr;
    }
    uint32_t error = host::ERROR_SUCCESS;
    Ref<FileStream> stream = FileStream::openBeneath(folder_, relative, error);
    // Only a missing file starts the search; another failure, such as a symbolic link on the way,
    // goes straight to the log below.
    if (!stream && isMissing(error)) {
        const String matched = matchIgnoringCase(relative);
        // The same spelling would only repeat the open that has just failed.
        if (matched.empty() || matched == relative) return nullptr;
        // Overwrites the first error, so the code below reports on this second try.
        stream = FileStream::openBeneath(folder_, matched, error);
        if (stream) {
            currentLogger()->log(appTexts::resourceCaseMatchText + loggable(name) + appTexts::resourceCaseMatchAs +
                                 matched);
            relative = matched;
        }
    }
    if (!stream) {
        if (isMissing(error)) return nullptr;
        logRefusal(name, error == host::ERROR_STOPPED_ON_SYMLINK ? String(appTexts::resourceLeadsOutside)
                                                                 : utf8ToUtf16(host::errorMessage(error)));
        return nullptr;
    }
    // Set only on success; every earlier return leaves it empty.
    found = relative;
    return stream;
}

String ResourceContainer::matchIgnoringCase(const String& relative) {
    String matched;
    for (const String& part : components(relative)) {
        // The matched part already has the spelling on disk, so the next folder is listed under
        // its real name. For the first component it is still empty.
        const std::vector<String> entries = folderEntries(joinPath(folder_, matched));
        const String* choice = nullptr;
        for (const String& entry : entries) {
            if (entry == part) {
                choice = &entry;
                break;
            }
            // The first in ordinal order, so that the same folder always gives the same answer.
            if (sameTextIgnoringCase(entry, part) && (!choice || entry < *choice)) choice = &entry;
        }
        // Each component is settled before the next is looked at, with no going back. If "Img" and
        // "img" both exist, "IMG" takes "Img".
        if (!choice) return String();
        matched = matched.empty() ? *choice : matched + pathSeparator + *choice;
    }
    return matched;
}

} // namespace zt
