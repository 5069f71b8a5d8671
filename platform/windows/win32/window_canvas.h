#pragma once
// The window canvas: the software way to show a native window. The toolkit paints through the
// canvas (a Painter) into a 24-bit DIB back buffer, and the canvas brings the damaged part onto
// the window through the window's own WM_PAINT cycle, so that the system's invalidations and the
// program's repaints take one path. It is the software link of windowPainterFactory; a GPU link
// installed later sits in front of it.
#include "drawing/painter/painter.h"
#include "drawing/surfaces/drawing_surface.h"
#include "foundation/core/ref.h"
#include "host/winsys/types.h"
#include "imaging/pictures/dib_section.h"
#include "platform/system/notification_hub.h"

namespace zt {

class RenderedNativeWindow;
class Win32WindowBackend;

// A drawing surface whose target is a native window and whose back buffer is a 24-bit DIB section.
class WindowSurface : public DrawingSurface {
public:
    static Ref<WindowSurface> create();
    bool blit(BlitRequest* request) override;
    // Null while there is no back buffer.
    DibSection* dibSection() const { return dibSection_; }

protected:
    WindowSurface() = default;
    Ref<RowImage> createBackBuffer(int32_t width, int32_t height) override;
    void teardown() override;

private:
    // The section of the back buffer, which owns it.
    DibSection* dibSection_ = nullptr;
};

// A blit request made inside a WM_PAINT: it carries that paint's device context.
class PaintTarget : public BlitRequest {
public:
    static Ref<PaintTarget> create();
    host::HDC context() const { return context_; }
    void setContext(host::HDC context) { context_ = context; }

private:
    PaintTarget()
        : BlitRequest(nullptr, {}) {}
    host::HDC context_ = 0;
};

class WindowCanvas : public Painter {
public:
    // Takes over the reference to surface.
    static Ref<WindowCanvas> create(Ref<DrawingSurface> surface);
    // Brings the damage, widened by the margin, onto the window through its WM_PAINT at once.
    void present(const Rect& damage) override;

    PaintTarget* paintTarget() const { return paintTarget_.get(); }
    int32_t paintNesting() const { return paintNesting_; }
    void setPaintNesting(int32_t nesting) { paintNesting_ = nesting; }

protected:
    explicit WindowCanvas(Ref<DrawingSurface> surface);
    void teardown() override;

private:
    Ref<PaintTarget> paintTarget_;
    int32_t paintNesting_ = 0;
};

// windowPainterFactory's link: gives a window of the Win32 backend a canvas, keeping the surface
// of a painter it had; answers whether the window has its painter.
bool attachWindowCanvas(RenderedNativeWindow* window, bool accelerated);
// The backend's WM_PAINT hook with the canvas as its data: copies the paint rectangle from the
// back buffer, painting it first when there is nothing to copy yet.
void paintWindowCanvas(void* canvas, Win32WindowBackend* backend, host::HWND window, MessageRecord& record,
                       bool& handled);

// Module start: the canvas becomes the head of windowPainterFactory, in front of the link it
// keeps; the end puts that link back.
void initWindowCanvasUnit();
void finishWindowCanvasUnit();

} // namespace zt
