#pragma once
// Presentation parameters completed as Direct3D completes them and checked against what this
// layer offers: no multisampling, no depth surface, no flags; DISCARD, COPY or FLIPEX; intervals
// DEFAULT, ONE or IMMEDIATE; X8R8G8B8 or A8R8G8B8 back buffers.
#include "host/d3d9/backend.h"

namespace host::d3d9 {

// Fills in the device window (the focus window), the back-buffer count (1), and for a windowed
// chain the format (the display's) and the size (the window's client area). D3DERR_INVALIDCALL
// for parameters outside the set above.
HRESULT completeParameters(D3DPRESENT_PARAMETERS& parameters, HWND focusWindow, const AdapterFacts& adapter);

} // namespace host::d3d9
