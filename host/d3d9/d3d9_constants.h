#pragma once
// The values this layer chooses where Direct3D leaves them to the driver, the facts of the
// null backend's default adapter and the texts of reports.
#include <cstdint>

#include "host/d3d9/types.h"

namespace host::d3d9 {

// Rows of locked pixels start on this many bytes, as drivers align them; so an L8 level of odd
// width has a pitch wider than its row.
constexpr UINT rowAlignment = 4;
// Largest back-buffer count of a swap chain.
constexpr UINT maxBackBuffers = 30;
// Dirty boxes kept per texture before they are merged into their bounding box.
constexpr std::size_t maxDirtyBoxes = 16;

// The null backend's default adapter: one adapter with pixel shader 3.0 and hardware
// rasterisation, showing X8R8G8B8 at 60 Hz on a 1920 x 1080 monitor.
constexpr UINT nullMaxTextureSide = 8192;
constexpr UINT nullMaxVolumeExtent = 2048;
constexpr UINT nullMaxAnisotropy = 16;
constexpr UINT nullDisplayWidth = 1920;
constexpr UINT nullDisplayHeight = 1080;
constexpr UINT nullRefreshRate = 60;
constexpr HMONITOR nullMonitor = 0x10001;
constexpr const char* nullAdapterDescription = "Recording null adapter";

// Report texts.
constexpr const char* deviceEndedReport = "Direct3D device ended with objects still alive:";

// The GL backend's vendor ids by a word of GL_VENDOR, lower case, first match wins.
struct GlVendor {
    const char* name;
    DWORD id;
};
constexpr GlVendor glVendors[] = {
    {"nvidia", 0x10DE},           {"intel", 0x8086}, {"amd", 0x1002}, {"advanced micro devices", 0x1002},
    {"ati technologies", 0x1002},
};
// The adapter description when no GL 3.3 core context could be made.
constexpr const char* glMissingDescription = "OpenGL 3.3 core profile not available";
// What the GL backend writes to the debugger output: the title of a shader, then the event.
constexpr const char* glVertexStageTitle = "fixed-function vertex stage";
constexpr const char* glCombinerTitle = "texture stage combiner";
constexpr const char* glPixelShaderTitle = "pixel shader";
constexpr const char* glCompileFailedReport = " did not compile: ";
constexpr const char* glLinkFailedReport = " did not link: ";
constexpr const char* glVertexShaderReport = "vertex shaders are not offered: vertices take the fixed function";
constexpr const char* glOtherThreadReport = " refused: GL draws only on the thread that made the device";
constexpr const char* glErrorReport = ": GL error ";

} // namespace host::d3d9
