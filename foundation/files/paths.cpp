/*
 * Splits, joins and compares paths purely as text, without asking whether anything exists. Both
 * slashes count as separators, except in the long-path functions, which look for backslashes.
 * Indexes are 0-based, but extensionStart returns a 1-based position. Comparisons use copies with
 * unified separators and case ignored, so returned pieces keep the caller's spelling.
 */
#include "foundation/files/paths.h"

#include <algorithm>

#include "foundation/text/utf16.h"

namespace zt {

namespace {

constexpr Char longPathPrefix[] = u"\\\\?\\";
constexpr int32_t longPathPrefixLength = 4;
// Shorter paths fit the classic limit once a file name of 12 characters is added.
constexpr std::size_t longPathThreshold = 248;

// Signed, so that loops can count down past 0 and -1 can mean that nothing was found.
int32_t length(const String& s) {
    return static_cast<int32_t>(s.size());
}

// 0-based index of the last separator before index end, or -1.
int32_t lastSeparatorBefore(const String& path, int32_t end) {
    for (int32_t i = end - 1; i >= 0; --i)
        if (isPathSeparator(path[i])) return i;
    return -1;
}

String withNativeSeparators(String path) {
    for (Char& c : path)
        if (c == u'\\') c = pathSeparator;
    return path;
}

// Upper-cased copy for comparing paths; the same length as the path.
String comparable(const String& path) {
    return withNativeSeparators(upperCase(path));
}

// The root that relative paths are measured from: a drive or share, else a leading separator.
int32_t rootLength(const String& path) {
    const int32_t root = driveOrShareLength(path);
    // The root is 2 for "C:/a", 1 for "/a" and 0 for "a/b".
    return root == 0 && !path.empty() && isPathSeparator(path[0]) ? 1 : root;
}

} // namespace

bool isPathSeparator(Char c) {
    return c == u'/' || c == u'\\';
}

String includeTrailingBackslash(const String& path) {
    if (!path.empty() && isPathSeparator(path.back())) return path;
    return path + pathSeparator;
}

String excludeTrailingBackslash(const String& path) {
    // Removes one separator at most: "a//" becomes "a/", and "/" becomes empty.
    if (!path.empty() && isPathSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

int32_t driveOrShareLength(const String& path) {
    if (path.size() >= 2 && path[1] == u':') {
        const Char c = path[0];
        // A colon in second place settles the answer; without an ASCII letter before it the result
        // is 0, and no share is looked for.
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? 2 : 0;
    }
    if (path.size() <= 4 || !isPathSeparator(path[0]) || !isPathSeparator(path[1])) return 0;
    // The server name ends at the first separator from the third character on.
    int32_t server = -1;
    for (int32_t i = 2; i < length(path); ++i) {
        if (isPathSeparator(path[i])) {
            server = i;
            break;
        }
    }
    // Rejects a missing or empty server name and an empty share name. For "//srv/share/x" server
    // is 5 and the loop below returns 11, the length of "//srv/share".
    if (server <= 2 || server == length(path) - 1 || isPathSeparator(path[server + 1])) return 0;
    for (int32_t i = server + 1; i < length(path); ++i)
        if (isPathSeparator(path[i])) return i;
    return length(path);
}

String extractDrive(const String& path) {
    return path.substr(0, driveOrShareLength(path));
}

String extractFilePath(const String& path, bool withBackslash) {
    // The search skips the last character, so a trailing separator does not count: "/a/b/" and
    // "/a/b" both give "/a/", or "/a" without the final separator.
    const int32_t separator = lastSeparatorBefore(path, length(path) - 1);
    if (separator < 0) return {};
    return path.substr(0, separator + (withBackslash ? 1 : 0));
}

String extractFileName(const String& path) {
    const String trimmed = excludeTrailingBackslash(path);
    // Without a separator the search gives -1, and adding 1 keeps the whole text.
    return trimmed.substr(lastSeparatorBefore(trimmed, length(trimmed)) + 1);
}

// Gives 2 for "a.txt", and length + 1 when there is no dot, so 3 for "ab". The scan stops at a
// separator, so the dot in "a.d/b" is not taken.
int32_t extensionStart(const String& path) {
    for (int32_t i = length(path) - 1; i >= 0 && !isPathSeparator(path[i]); --i)
        if (path[i] == u'.') return i + 1;
    return length(path) + 1;
}

String extractFileExt(const String& path) {
    const int32_t start = extensionStart(path);
    // Covers a missing dot and a final one: "a." has start 2 and length 2, so its extension is
    // empty, while "a.b" has length 3 and gives ".b".
    if (start >= length(path)) return {};
    return path.substr(start - 1);
}

String changeFileExt(const String& path, const String& extension) {
    // Keeps the text before the dot, or all of it when there is none. An empty extension adds no
    // dot, so it just removes the old one.
    String out = path.substr(0, extensionStart(path) - 1);
    if (!extension.empty() && extension[0] != u'.') out += u'.';
    return out + extension;
}

String joinPath(const String& folder, const String& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    const bool folderEnds = isPathSeparator(folder.back());
    const bool nameStarts = isPathSeparator(name.front());
    if (folderEnds && nameStarts) return folder.substr(0, folder.size() - 1) + name;
    if (folderEnds || nameStarts) return folder + name;
    return folder + pathSeparator + name;
}

// From "/a/b" to "/a/c/f.txt" the common part ends at index 2; one separator remains in the base,
// so the result is "../c/f.txt". Without a shared root no relative path exists, and target comes
// back unchanged.
String extractRelativePath(const String& baseFolder, const String& target) {
    const String base = includeTrailingBackslash(comparable(baseFolder));
    const String goal = comparable(target);
    const int32_t root = rootLength(base);
    if (root == 0 || root != rootLength(goal) || base.compare(0, root, goal, 0, root) != 0) return target;
    int32_t lastSeparator = isPathSeparator(base[root - 1]) ? root - 1 : -1;
    int32_t i = root;
    while (i < length(base) && i < length(goal) && base[i] == goal[i]) {
        // Only whole folder names count as common, so the cut stays at the last shared separator:
        // "/ab" and "/ac" share just the root.
        if (base[i] == pathSeparator) lastSeparator = i;
        ++i;
    }
    // The target may be the base folder or one of its parents, written without a final separator;
    // its last name then counts as shared.
    if (i == length(goal) && i < length(base) && base[i] == pathSeparator) lastSeparator = i;
    String out;
    for (int32_t k = lastSeparator + 1; k < length(base); ++k)
        if (base[k] == pathSeparator) out += u"../";
    // Indexes found in the upper-cased copy fit target because both have the same length. The
    // minimum covers a target that ends just before the shared separator.
    return out + target.substr(std::min<std::size_t>(lastSeparator + 1, target.size()));
}

bool sameFileName(const String& a, const String& b) {
    return sameTextIgnoringCase(withNativeSeparators(a), withNativeSeparators(b));
}

bool hasLongPathPrefix(const Char* text, int32_t length) {
    if (!text || length <= longPathPrefixLength) return false;
    return String(text, longPathPrefixLength) == longPathPrefix;
}

String toLongPath(const String& path) {
    if (path.size() < longPathThreshold || hasLongPathPrefix(path.data(), length(path))) return path;
    // A share keeps one of its two leading backslashes: "\\srv\s" becomes "\\?\UNC\srv\s". The
    // length test above ensures that both characters exist.
    if (path[0] == u'\\' && path[1] == u'\\') return String(longPathPrefix) + u"UNC" + path.substr(1);
    return longPathPrefix + path;
}

String stripLongPathPrefix(const Char* buffer, int32_t length) {
    if (!buffer || length < 0) return {};
    const String text(buffer, static_cast<std::size_t>(length));
    if (!hasLongPathPrefix(buffer, length)) return text;
    const auto letter = [&](int32_t i, Char upper) { return text[i] == upper || text[i] == upper + 32; };
    // Reverses the share form in either letter case: from "\\?\UNC\srv\s" the text from index 7 is
    // "\srv\s", and one more backslash restores "\\srv\s".
    if (length > 8 && letter(4, u'U') && letter(5, u'N') && letter(6, u'C') && text[7] == u'\\')
        return u"\\" + text.substr(7);
    return text.substr(longPathPrefixLength);
}

} // namespace zt
