#pragma once
// Path texts. Native paths use '/', and every function here also takes '\' as a separator on
// input; what they add themselves is '/'. Drive letters (c:) and share names (\\server\share)
// are recognised as text. Positions are 1-based. None of these touch the file system.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

constexpr Char pathSeparator = u'/';
bool isPathSeparator(Char c);

// Appends a separator unless the text ends with one (an empty text becomes a lone separator).
String includeTrailingBackslash(const String& path);
// Removes one final separator.
String excludeTrailingBackslash(const String& path);
// Length of the drive (c:) or server-and-share (\\srv\shr) root; 0 when there is none.
int32_t driveOrShareLength(const String& path);
String extractDrive(const String& path);
// The folder part, a trailing separator not counting as one: C:\dir\file gives C:\dir\ or C:\dir.
String extractFilePath(const String& path, bool withBackslash);
// The text after the last separator; one trailing separator is ignored (C:\dir\ gives dir).
String extractFileName(const String& path);
// Position of the last '.' after the last separator, or length + 1.
int32_t extensionStart(const String& path);
// The extension with its dot; empty when there is none or the dot ends the name.
String extractFileExt(const String& path);
// Replaces the extension; one without a leading dot gets one, an empty one removes it.
String changeFileExt(const String& path, const String& extension);
// Exactly one separator between folder and name; an empty side gives the other unchanged.
String joinPath(const String& folder, const String& name);
// The target relative to the base folder, parent steps as "../"; a target under another root
// (or any target when the base has none) comes back unchanged. A leading separator counts as
// the root of a native path.
String extractRelativePath(const String& baseFolder, const String& target);
// Equal ignoring case.
bool sameFileName(const String& a, const String& b);

// Windows' extended-length form (\\?\ and \\?\UNC\), kept as pure text: the native file system
// takes long paths unchanged.
bool hasLongPathPrefix(const Char* text, int32_t length);
// Paths of 248 characters or more get the prefix; shorter ones and prefixed ones stay.
String toLongPath(const String& path);
// Removes the prefix again (the UNC form becomes \\server\share...); a negative length gives empty.
String stripLongPathPrefix(const Char* buffer, int32_t length);

} // namespace zt
