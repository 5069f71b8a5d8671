#pragma once
// The numbered-placeholder formatter of the system's messages: %1 .. %N name the arguments.
#include <span>

#include "foundation/core/types.h"

namespace zt {

// Every "%" with the decimal digits after it (maybe none) goes; %N with N in 1..count becomes
// the N-th argument, which is not scanned again.
String formatNumberedArgs(const String& pattern, std::span<const String> args);

} // namespace zt
