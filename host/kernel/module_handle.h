#pragma once
// The handle of a loaded module: 0 is the program itself.
#include <cstdint>

namespace host {

using HMODULE = uintptr_t;

} // namespace host
