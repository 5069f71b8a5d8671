#pragma once
// Class, message and library names compare without regard to ASCII case, as the system's do.
#include <string>

namespace host {

std::u16string foldedName(const char16_t* name);

} // namespace host
