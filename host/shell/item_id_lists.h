#pragma once
// Item-ID lists of the file-system namespace: each item the UTF-16 name of one path segment.
#include <string>
#include <vector>

#include "host/shell/shell_folder.h"

namespace host {

// The names of a list's items; false for a list that is not one of ours (an item of odd size,
// an empty name, ".", "..", or a name holding '/' or a zero).
bool itemNames(const ITEMIDLIST* list, std::vector<std::u16string>& names);
// A new list from the task allocator; null when it cannot be allocated.
ITEMIDLIST* makeItemIdList(const std::vector<std::u16string>& names);
// The segments of a path, empty ones (doubled separators) passed over; '\' separates too when
// asked.
std::vector<std::u16string> pathSegments(const std::u16string& path, bool backslashSeparates);
// The native path of the names below a folder ("" is the file-system root).
std::u16string pathBelow(const std::u16string& folder, const std::vector<std::u16string>& names);

} // namespace host
