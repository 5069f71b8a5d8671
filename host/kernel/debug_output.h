#pragma once
// The debugger output channel. There is no debugger log to attach to here, so texts go to
// standard error as they stand, without a line end of their own.

namespace host {

// A null text sends nothing.
void OutputDebugStringW(const char16_t* text);

} // namespace host
