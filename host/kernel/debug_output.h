#pragma once
// The debugger output channel. There is no debugger log to attach to here, so texts go to
// standard error, each as one entry on a line of its own, as a debugger lists them.

namespace host {

// A null text sends nothing.
void OutputDebugStringW(const char16_t* text);

} // namespace host
