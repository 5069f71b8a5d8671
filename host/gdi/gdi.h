#pragma once
// The graphics device interface under the names, records and numbers the Win32 GDI gives them:
// device contexts, bitmaps and DIB sections, block transfers and device capabilities. Every object
// lives in memory behind a handle (objects.h holds the object model).
#include <cstdint>

#include "host/kernel/files.h"
#include "host/winsys/types.h"

namespace host {

using HGDIOBJ = uintptr_t;
using HBITMAP = uintptr_t;
using COLORREF = uint32_t;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Bytes per row of a device-independent bitmap of any bit count: rows padded to whole 32-bit words.
constexpr int64_t dibStride(int64_t width, int32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr int32_t GDI_ERROR = -1;

// GetDeviceCaps indices.
constexpr int32_t HORZRES = 8;
constexpr int32_t VERTRES = 10;
constexpr int32_t BITSPIXEL = 12;
constexpr int32_t PLANES = 14;
constexpr int32_t LOGPIXELSX = 88;
constexpr int32_t LOGPIXELSY = 90;
constexpr int32_t VREFRESH = 116;

// Region kinds.
constexpr int32_t ERROR = 0;
constexpr int32_t NULLREGION = 1;
constexpr int32_t SIMPLEREGION = 2;
constexpr int32_t COMPLEXREGION = 3;

struct DEVMODEW;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows bottom-up in memory; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// The header and its colour table: palette entries, or for BI_BITFIELDS the red, green and blue
// masks as three 32-bit words.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// A header with a full 256-entry colour table (1 064 bytes), the block DIB sections carry.
struct BITMAPINFO256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BITMAPINFO256) == 1064);

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return r | g << 8 | static_cast<COLORREF>(b) << 16;
}

// A device context for the caller alone: of the screen for window 0, whose capabilities are the
// driver's primary monitor's, else of the window's client area (window_painting.h). ReleaseDC
// ends it (a window's context with that window only).
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);
// A memory context compatible with dc (0: the screen), holding a 1 x 1 monochrome bitmap until
// another is selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A bitmap of the device's depth.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
// A bitmap over memory the caller may read and write, described by info; *bits receives the
// pixels. 0 (with *bits null and the last error set) when the description is unusable or the
// memory cannot be had.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a bitmap into a memory context, or a font (fonts.h) into any context; answers the one
// it replaces, 0 on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a bitmap, font or brush (brushes.h); fails for a bitmap or font still selected into a
// context.
BOOL DeleteObject(HGDIOBJ object);

// Drawing reaches only the destination's clip box (GetClipBox).
// Copies a rectangle between contexts (only SRCCOPY), converting depths; clipped to both.
BOOL BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t sourceX, int32_t sourceY,
            DWORD rop);
// Draws DIB pixels into a context, stretched by nearest neighbour; ySrc of a bottom-up DIB counts
// from its bottom row, as the system does. Answers the rows drawn, or 0.
int32_t StretchDIBits(HDC dc, int32_t xDest, int32_t yDest, int32_t destWidth, int32_t destHeight, int32_t xSrc,
                      int32_t ySrc, int32_t srcWidth, int32_t srcHeight, const void* bits, const BITMAPINFO* info,
                      UINT usage, DWORD rop);
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
int32_t GetDeviceCaps(HDC dc, int32_t index);

// A context for the display driver ("DISPLAY", any case) and no device: the screen, as GetDC(0)
// gives it, freed with DeleteDC. 0 with ERROR_INVALID_PARAMETER for any other device.
HDC CreateDCW(const char16_t* driver, const char16_t* device, const char16_t* output, const DEVMODEW* init);

// The part of the context drawing reaches, in its coordinates, and its kind: NULLREGION with
// (0, 0, 0, 0) when nothing is left; ERROR for a handle of no context.
int32_t GetClipBox(HDC dc, RECT* rect);
// Narrows drawing to the rectangle as well; answers the kind of what is left.
int32_t IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Where the context's (0, 0) lies on the screen; memory contexts and the screen have (0, 0).
BOOL GetDCOrgEx(HDC dc, POINT* point);

} // namespace host
