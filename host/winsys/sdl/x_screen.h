#pragma once
// What the X server says of its screen where SDL says nothing: the DPI its size in millimetres
// gives (the server's -dpi), which SDL's RandR query misses on servers without real outputs.
#include <cstdint>

namespace host::sdl {

// The default screen's horizontal DPI, rounded; 0 when the display does not open or tells no size.
int32_t xScreenDpi();

} // namespace host::sdl
