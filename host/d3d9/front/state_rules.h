#pragma once
// The device states this layer accepts, the values each may take and the defaults a new or reset
// device starts from, as Direct3D gives them.
#include "host/d3d9/backend.h"

namespace host::d3d9 {

bool acceptedRenderState(D3DRENDERSTATETYPE state, DWORD value);
bool acceptedSamplerState(D3DSAMPLERSTATETYPE type, DWORD value);
bool acceptedStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value);
// Default states, identity transforms, no vertex format; the viewport is left to the caller.
void setDefaultStates(DeviceState& state);

} // namespace host::d3d9
