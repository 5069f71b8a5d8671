#pragma once
// Command texts: a whole command line in one text, as commands carry it and history entries
// store it. Parameters are separated by blanks (code units 0 to 32); double quotes group blanks
// into a parameter, and \" and \\ stand for a quote and a backslash inside and outside quotes
// (any other backslash is itself, so Windows paths need no doubling).
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace zt {

struct CommandArgument {
    String text;
    // Begun inside quotes: always a plain parameter, even when it starts with '-'.
    bool quoted = false;
};

// An unterminated quote runs to the end of the text; an empty or blank text gives no parameter.
std::vector<CommandArgument> splitCommandText(const String& text);

// The text quoted so that splitting gives it back unchanged, as one plain parameter.
String quoteArgument(const String& text);

// The command text that reopens the document at a path on a 1-based segment.
String historyCommandText(const String& path, int32_t segmentNumber);

} // namespace zt
