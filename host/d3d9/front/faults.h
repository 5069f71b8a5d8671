#pragma once
// Faults a test injects: the next call, or the next call of a named method, answers a chosen
// result without doing anything.
#include "host/d3d9/types.h"

namespace host::d3d9 {

// The fault this call answers, taken from the queue, or D3D_OK to go on.
HRESULT injectedFault(const char* method);
void clearFaults();

} // namespace host::d3d9
