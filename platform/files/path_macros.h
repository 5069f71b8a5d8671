#pragma once
// Path macros and relative paths of configured paths (theme files, library folders, icon
// locations). A macro is a name between two percent signs: a special folder, the program's own
// folder, name or path, a fixed value, or else an environment variable. Relative paths resolve
// against a base folder, by default the program folder. Both separators are taken; what these
// functions write is '/'. Names inside documents are confined by the document model and never
// come here.
#include "foundation/core/types.h"

namespace zt {

// The value of one macro; a name written without its percent signs is looked up with them and
// never ends with a separator.
String expandPathMacro(const String& macro, bool trailingBackslash);
// Replaces every macro with a non-empty value, left to right; values are not expanded again.
// True when anything was replaced.
bool expandPathMacros(String& text);
// A path with a drive or share root, or a native absolute path (a leading '/'), comes back
// unchanged; otherwise leading "../" steps climb from the base, a leading or doubled separator
// is passed over, and the rest is joined to the base. The separator given separates too.
String resolvePath(const String& base, const String& path, Char separator);
// Macros expanded, then resolved against the program folder.
void expandAndResolvePath(String& path);
String resolvedPath(const String& path);
// Appends one separator when wanted and missing, removes one when unwanted; an empty text stays
// empty, and the root "/" keeps its separator.
void setTrailingBackslash(String& text, bool wanted);

} // namespace zt
