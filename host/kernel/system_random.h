#pragma once
// The kernel's random bytes, for GUIDs.
#include <cstddef>

namespace host {

// Fills the buffer from getrandom; false (with the last error) when the kernel gives none.
bool getRandomBytes(void* buffer, std::size_t count);

} // namespace host
