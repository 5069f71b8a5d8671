#pragma once
// The object model behind GDI handles. Each handle names one GdiObject in a process-wide table;
// bitmaps hold a PixelSurface, device contexts draw into the surface of the bitmap selected into
// them or into a surface of their own (a window context into its top-level window's store);
// contexts also carry the selected font and the text colours. Object kinds (fonts, brushes) and
// context kinds derive from these classes.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/gdi/fonts.h"
#include "host/winsys/driver.h"

namespace host {

// Rows of pixels of 1, 4, 8, 16, 24 or 32 bits, with the palette or channel masks that give them
// colour. Row y is the y-th row from the top, whatever the order in memory.
struct PixelSurface {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    int64_t stride = 0;
    bool bottomUp = false;
    uint8_t* bits = nullptr;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    std::vector<RGBQUAD> palette;

    uint8_t* row(int32_t y) const { return bits + (bottomUp ? height - 1 - y : y) * stride; }
    COLORREF pixel(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, COLORREF color);
};

// Widths and heights of at most 65 535 pixels and row blocks below 2 GiB, as a DIB header can state them.
constexpr int64_t maxDibSide = 65535;
constexpr int64_t maxDibBytes = 0x7FFFFFFF;
// Fills the surface's layout (size, depth, order, masks, palette) from a DIB description; false
// for a description that cannot be drawn (bit count, compression, sizes).
bool surfaceFromInfo(const BITMAPINFO* info, PixelSurface& surface);

class GdiObject {
public:
    virtual ~GdiObject() = default;
};

class BitmapObject : public GdiObject {
public:
    PixelSurface surface;
    // Memory the bitmap made for itself (empty for none).
    std::unique_ptr<uint8_t[]> memory;
    // The context it is selected into, 0 when none.
    HDC selectedInto = 0;
};

// A cursor or icon: the straight-alpha pixels the driver shows and, for one made from a colour
// bitmap without alpha or from a monochrome mask, the two masks that drawing applies one after
// the other as the system does.
struct IconMasks {
    // Per pixel, top row first: 1 where the target shows through, and the colour XOR-ed in
    // (0x00RRGGBB).
    std::vector<uint8_t> andBits;
    std::vector<uint32_t> xorColours;
};

class CursorObject : public GdiObject {
public:
    CursorShape shape;
    // Shared objects are never freed: every holder of the handle may still use it.
    bool shared = false;
    // Empty for pixels with alpha.
    IconMasks masks;
};

class DeviceContext : public GdiObject {
public:
    // The pixels drawing goes to; null when there are none (the screen without a window backend).
    virtual PixelSurface* surface() = 0;
    // The bitmap kind this context makes compatible bitmaps of.
    virtual int32_t bitsPerPixel() const { return primaryDisplay().bitsPerPixel; }
    // What the device shows, in its own coordinates, before any clipping.
    virtual RECT visibleArea() = 0;
    // Where the device's (0, 0) lies on the screen.
    virtual POINT origin() const { return {0, 0}; }
    // Where the context's (0, 0) lies in its surface.
    virtual POINT surfaceOffset() { return {0, 0}; }
    // Drawing changed the rectangle (the context's coordinates, inside the clip box).
    virtual void touched(const RECT&) {}
    // The visible area cut to the clip rectangle; (0, 0, 0, 0) when nothing is left.
    RECT clipBox();

    // The rectangle IntersectClipRect narrowed drawing to; none: the whole visible area.
    std::optional<RECT> clipRect;
    // The selected font; 0 for the stock font every context starts with.
    HFONT font = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int32_t backgroundMode = OPAQUE;
};

class MemoryContext : public DeviceContext {
public:
    PixelSurface* surface() override;
    // The selected bitmap.
    RECT visibleArea() override;
    HBITMAP selected = 0;
};

// The screen, as GetDC(0) gives each caller one and CreateDCW makes it for the display driver:
// the whole virtual screen, without pixels of its own until a window backend presents them.
class DisplayContext : public DeviceContext {
public:
    PixelSurface* surface() override { return nullptr; }
    RECT visibleArea() override;
    // Given by GetDC, so ended by ReleaseDC rather than DeleteDC.
    bool fromGetDC = false;
};

// A window's context (GetDC, GetWindowDC, BeginPaint): it draws into the store of the window's
// top-level window (host/winsys/window_stores.h) from the window's place in it, cut to the
// window and the client areas it lies in, and keeps the rectangles drawing changed until it is
// released or the paint ends, when the driver is given them. Without a store nothing is drawn.
class WindowContext : public DeviceContext {
public:
    WindowContext(HWND of, bool whole, bool forPaint)
        : window(of)
        , wholeWindow(whole)
        , painting(forPaint) {}
    PixelSurface* surface() override;
    int32_t bitsPerPixel() const override { return 32; }
    RECT visibleArea() override;
    POINT origin() const override;
    POINT surfaceOffset() override;
    void touched(const RECT& rect) override;
    // Hands the changed rectangles to the driver.
    void present();

    const HWND window;
    const bool wholeWindow;
    // Made by BeginPaint, ended by EndPaint.
    const bool painting;

private:
    PixelSurface view_;
    std::vector<RECT> changed_; // store coordinates
};

// A new window context; 0 with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
HDC makeWindowContext(HWND window, bool wholeWindow, bool painting);

// Solid brushes, and the shared brushes of the system colours, whose colour is the system
// colour of the moment.
class BrushObject : public GdiObject {
public:
    COLORREF color = 0;
    int32_t systemColor = -1;
};

// Puts an object in the table and answers its handle (never 0, never reused).
uintptr_t addGdiObject(std::unique_ptr<GdiObject> object);
// The object of a handle when it is of kind T, else null.
GdiObject* findGdiObject(uintptr_t handle);
template <typename T> T* gdiObjectAs(uintptr_t handle) {
    return dynamic_cast<T*>(findGdiObject(handle));
}
void removeGdiObject(uintptr_t handle);
// Removes a context from the table, its font deselected.
void removeContext(HDC dc, DeviceContext& context);

} // namespace host
