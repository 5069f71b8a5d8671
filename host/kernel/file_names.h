#pragma once
// Names handed between the wide-character interface of this layer and POSIX, which takes bytes.
// File names on Linux need not be valid UTF-8, so bytes that do not form UTF-8 travel as lone
// low surrogates U+DC80..U+DCFF and come back unchanged: every name read from a folder can be
// opened again.
#include <string>

namespace host {

// UTF-16 (possibly with escaped bytes) to the bytes the system takes.
std::string nativeName(const std::u16string& name);
// The system's bytes to UTF-16, escaping bytes that are not UTF-8.
std::u16string wideName(const std::string& bytes);

} // namespace host
