#pragma once
// The GDI substitute's optional entry points in the window system's table of built-in libraries:
// GetFontUnicodeRanges and GetCharABCWidthsI of "gdi32", DWriteCreateFactory of "dwrite". The
// program finds them with LoadLibraryW and GetProcAddress, so a test that hides one reaches the
// program's path for a system without it.
namespace host {

// Adds the entries; later calls do nothing.
void registerGdiLibraries();

} // namespace host
