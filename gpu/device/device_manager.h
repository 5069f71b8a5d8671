#pragma once
// The process-wide side of the Direct3D device manager: the start-up capability test, the
// device settings, the resource mutex that all device-object work runs under, the hidden focus
// window of the probe device, the message id of set-up and release requests, and the window
// helpers the device work needs.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/threads/sync.h"
#include "host/winsys/types.h"

namespace zt {

class HiddenToolWindow;

// Whether Direct3D 9Ex offers hardware rasterisation on adapter 0; the GPU-check hook's answer.
bool isHardwareRasterizationAvailable();
// Presentation without waiting for the vertical blank from now on.
void selectImmediatePresentation();
// The desktop-composition query succeeded and answered yes.
bool isDesktopCompositionEnabled();
// Restores the window to the rectangle, shown with or without activation; logs the rectangle.
bool setWindowPlacementRect(host::HWND window, const Rect& rect, bool activate);
// Puts the window into or out of the top-most group; answers whether the window system did it.
// A window released from it would stay above the window the user works with, so a foreground
// window that is not top-most is brought in front of it.
bool setWindowTopmost(host::HWND window, bool topmost);

// The settings, each with its built-in default (gpu_constants.h).
extern uint8_t vsyncMode;
extern bool exclusiveFullScreenEnabled;
extern bool isIntelGpu;
// Off: every request runs on the thread that makes it.
extern bool postFromOtherThreads;
extern bool flipModelAllowed;
// One bit per WindowsVersionClass value on which the probe device is made.
extern uint32_t probeDeviceVersionSet;

extern GlobalMutex deviceResourceMutex;
// The id of set-up and release requests, subscribed by the device.
extern uint32_t deviceRequestMessageId;
// Made by the first probe-device creation; null before.
HiddenToolWindow* deviceFocusWindow();

void startDeviceManagerModule();
void stopDeviceManagerModule();

} // namespace zt
