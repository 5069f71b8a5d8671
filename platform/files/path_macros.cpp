/*
 * Turns configured path text into a usable path in two stages: percent macros are replaced by
 * their values, then a relative result is joined to a base folder. The text is scanned for pairs
 * of percent signs, and each pair is looked up among the special folders, the program's own paths
 * and last the environment. Relative paths are resolved by counting separators in the text of the
 * base. One helper settles the trailing separator, for macro values here and for the special
 * folders too.
 */
#include "platform/files/path_macros.h"

#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "platform/files/special_folders.h"
#include "platform/platform_texts.h"

namespace zt {

namespace {

constexpr Char macroMark = u'%';
constexpr Char parentSegment[] = u"../";
constexpr std::size_t parentSegmentLength = 3;

// The value of a macro written with its percent signs, before the trailing separator is set.
String macroValue(const String& macro, bool trailingBackslash) {
    // The comparison includes the percent signs and ignores case. The first match wins, so a
    // built-in name hides an environment variable of the same name.
    const auto is = [&](const Char* name) { return sameTextIgnoringCase(macro, name); };
    if (is(pathTexts.temporaryFolderMacro)) return temporaryFolder(trailingBackslash);
    if (is(pathTexts.fixedValueMacro)) return pathTexts.fixedValue;
    if (is(pathTexts.programNameMacro)) return changeFileExt(extractFileName(exePath), {});
    if (is(pathTexts.programFolderMacro)) return exeFolder;
    if (is(pathTexts.programPathMacro)) return exePath;
    if (is(pathTexts.roamingDataMacro)) return applicationDataFolder(2, trailingBackslash);
    if (is(pathTexts.localDataMacro)) return applicationDataFolder(1, trailingBackslash);
    if (is(pathTexts.commonDataMacro)) return applicationDataFolder(0, trailingBackslash);
    if (is(pathTexts.windowsFolderMacro)) return windowsFolder(trailingBackslash);
    return environmentVariableValue(macro);
}

} // namespace

String expandPathMacro(const String& macro, bool trailingBackslash) {
    // The empty case must leave before front() and back() are called below.
    if (macro.empty() || macro == String(1, macroMark)) return {};
    // Only a name with neither sign is wrapped, and then it has both, so the call nests one level
    // deep at most.
    if (macro.front() != macroMark && macro.back() != macroMark)
        return expandPathMacro(macroMark + macro + macroMark, false);
    String value = macroValue(macro, trailingBackslash);
    setTrailingBackslash(value, trailingBackslash);
    return value;
}

// With "%A%/x" and the value "/data", open is 0 and close is 2; the three characters become five,
// the search goes on at 5, and the text ends as "/data/x". A sign without a partner ends the
// search and stays in the text.
bool expandPathMacros(String& text) {
    bool replaced = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(macroMark, from);
        if (open == String::npos) break;
        const std::size_t close = text.find(macroMark, open + 1);
        if (close == String::npos) break;
        const String value = expandPathMacro(text.substr(open, close - open + 1), false);
        // An unknown macro stays as written. The search resumes behind its closing sign, so that
        // sign cannot open another macro.
        if (value.empty()) {
            from = close + 1;
            continue;
        }
        text.replace(open, close - open + 1, value);
        // Going on behind the inserted value keeps a value that contains its own macro from being
        // expanded without end.
        from = open + value.size();
        replaced = true;
    }
    return replaced;
}

String resolvePath(const String& base, const String& path, Char separator) {
    if (driveOrShareLength(path) > 0 || (!path.empty() && path[0] == pathSeparator)) return path;
    // After this step '/' is the one separator, so the step count and the cut below need to look
    // for nothing else.
    const auto native = [separator](String text) {
        for (Char& c : text)
            if (isPathSeparator(c) || c == separator) c = pathSeparator;
        return text;
    };
    const String folder = native(base);
    const String relative = native(path);
    std::size_t start = 0;
    int32_t parents = 0;
    // At the end of the text the comparison sees an empty piece and stops. A final ".." without a
    // separator is not a step and stays in the rest.
    while (relative.compare(start, parentSegmentLength, parentSegment) == 0) {
        start += parentSegmentLength;
        ++parents;
    }
    if (start < relative.size() && relative[start] == pathSeparator) ++start;
    std::size_t end = folder.size();
    if (parents > 0) {
        // A trailing separator would otherwise use up the first step. For "/opt/app/" and "../x",
        // end goes from 9 to 8, then back to the separator at 4; the cut is "/opt" and the result
        // "/opt/x".
        if (end > 0 && folder[end - 1] == pathSeparator) --end;
        int32_t found = 0;
        while (end > 0 && found < parents)
            if (folder[--end] == pathSeparator) ++found;
        // A base with too few separators is used up.
        if (found < parents) end = 0;
    }
    const String cut = folder.substr(0, end);
    const String rest = relative.substr(start);
    return rest.empty() ? excludeTrailingBackslash(cut) : joinPath(cut, rest);
}

void expandAndResolvePath(String& path) {
    // Macros come first because a value may make the path absolute, and resolvePath then leaves it
    // alone. The other order would put the unexpanded macro below the program folder.
    expandPathMacros(path);
    path = resolvePath(exeFolder, path, u'\\');
}

String resolvedPath(const String& path) {
    String copy = path;
    expandAndResolvePath(copy);
    return copy;
}

void setTrailingBackslash(String& text, bool wanted) {
    if (text.empty()) return;
    const bool present = isPathSeparator(text.back());
    if (wanted && !present)
        text += pathSeparator;
    else if (!wanted && present && text.size() > 1)
        text.pop_back();
}

} // namespace zt
