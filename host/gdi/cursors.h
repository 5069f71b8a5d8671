#pragma once
// Cursors and icons under the names and numbers of the Win32 calls: objects in the GDI handle
// table made from bitmaps, the system's cursors by their ids, cursor and icon files, cursors
// embedded in the program, and the cursor the driver shows. This layer parses no file format:
// files go through the one IconFileReader the program installs; without one they do not load.
#include <cstddef>
#include <cstdint>

#include "host/gdi/gdi.h"
#include "host/winsys/driver.h"

namespace host {

// LoadImageW kinds and flags.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_SHARED = 0x8000;

// The resource type a cursor is embedded under: the whole cursor file (zt_embed(target name 12 file)).
constexpr uint16_t RT_GROUP_CURSOR = 12;

constexpr uint32_t ERROR_INVALID_CURSOR_HANDLE = 1402;
constexpr uint32_t ERROR_INVALID_ICON_HANDLE = 1403;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    // Without a colour bitmap, the mask is twice as high: the AND mask above the XOR mask.
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};

// A 32-bit colour bitmap with any alpha gives a cursor with that alpha; otherwise the colour
// shows where the mask is black. A monochrome cursor's inverting pixels show black. Icons take
// their centre as hot spot. 0 with ERROR_INVALID_PARAMETER for a missing or unusable bitmap.
HICON CreateIconIndirect(const ICONINFO* info);
// Frees a cursor or icon; shared ones (LR_SHARED, LoadCursorW) stay. A cursor that is current
// stops being so (the driver keeps showing it until told otherwise).
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// The entry of an icon or cursor file (its bytes) that best fits the size, as an icon of its own
// (not shared), through the installed reader; 0 with the last error as LoadImageW gives it.
HICON iconFromFileBytes(const uint8_t* data, std::size_t size, int32_t width, int32_t height);
// A copy of the pixels of an icon or cursor made from pixels; false for another handle and for
// a system cursor, which has none.
bool copyIconShape(HICON icon, CursorShape& shape);

// IMAGE_CURSOR with a system cursor's id (instance 0), or IMAGE_CURSOR and IMAGE_ICON from a
// file with LR_LOADFROMFILE. Sizes of 0 mean the system's cursor and icon size, 32. With
// LR_SHARED the same request gives the same handle, never freed. 0 with the last error otherwise.
uintptr_t LoadImageW(HINSTANCE instance, const char16_t* name, UINT type, int32_t width, int32_t height, UINT flags);
// A system cursor (instance 0 and an id) or one embedded in the program (the program's
// instance or 0, and its resource name); shared.
HCURSOR LoadCursorW(HINSTANCE instance, const char16_t* name);

// The cursor shown; the driver is told of every change. The previous one is answered; an
// unknown handle changes nothing and gives 0 with ERROR_INVALID_CURSOR_HANDLE.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Decodes icon and cursor files for this layer.
class IconFileReader {
public:
    virtual ~IconFileReader() = default;
    // The entry of the file that best fits the size, with the hot spot a cursor file gives it
    // (an icon's centre otherwise); false for bytes that are no such file.
    virtual bool decode(const uint8_t* data, std::size_t size, int32_t width, int32_t height, CursorShape& image) = 0;
};

// Installs the reader (null: none) and answers the previous one; the caller keeps ownership.
IconFileReader* setIconFileReader(IconFileReader* reader);

} // namespace host
