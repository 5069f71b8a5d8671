#pragma once
// Starts font fallback with what it chooses its default faces by: the Windows version class and
// the user's primary language, both known once the version module has run.
namespace zt {

void startPlatformFontFallback();

} // namespace zt
