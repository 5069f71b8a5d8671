#pragma once
// Start and end of the FFmpeg layer: FFmpeg's code runs with every floating-point exception
// masked, from module start to module end, and the library set lives as long.
namespace zt {

// Saves the floating-point control state, masks all six exceptions in the x87 and SSE control
// registers and makes ffmpegLibraries.
void startFFmpegModule();
// Releases ffmpegLibraries (the loaded libraries and the entry table stay) and restores the
// saved floating-point state.
void stopFFmpegModule();

} // namespace zt
