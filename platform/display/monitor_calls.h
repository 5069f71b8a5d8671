#pragma once
// The window system's two monitor calls, made optional: each is looked up by name in the loaded
// window-system library on its first use; where the system lacks it, one pseudo monitor covering
// the primary screen stands in.
#include "host/winsys/libraries.h"
#include "host/winsys/monitors.h"

namespace zt {

// The emulated monitor's handle; the system's own handles never equal it.
constexpr host::HMONITOR primaryMonitorHandle = 0x12340042;

// What the program calls. Each starts at a stub that binds the system's entry point, or keeps
// answering with the stand-in when there is none.
extern host::GetMonitorInfoAProc getMonitorInfoHook;
extern host::EnumDisplayMonitorsProc enumDisplayMonitorsHook;

// The window-system library as the program found it loaded (none is loaded here); 0 when missing.
extern host::HMODULE user32Handle;

// Takes user32Handle and puts both hooks back on their stubs.
void bindMonitorCalls();

} // namespace zt
