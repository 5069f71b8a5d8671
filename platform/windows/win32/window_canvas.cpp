/*
 * Shows a native window by copying from a DIB back buffer inside its own WM_PAINT.
 * WindowCanvas::present widens the damage, shifts it to window coordinates and forces a paint; the
 * backend then calls paintWindowCanvas, which lends the paint's device context to the canvas's
 * PaintTarget and asks the surface to blit. A blit that cannot be done makes the canvas paint
 * instead. attachWindowCanvas ties canvas, surface and backend together, and must set the hook
 * while it still holds the canvas.
 */
#include "platform/windows/win32/window_canvas.h"

#include <algorithm>

#include "host/gdi/gdi.h"
#include "host/gdi/window_painting.h"
#include "host/winsys/painting.h"
#include "platform/platform_texts.h"
#include "platform/windows/rendered_native_window.h"
#include "platform/windows/win32/win32_window_backend.h"

namespace zt {

using namespace host;

namespace {

// The factory that was in place before this one; null when there was none, so it is tested before
// the call.
WindowPainterFactory previousLink = nullptr;

HWND windowOf(const void* handle) {
    return static_cast<HWND>(reinterpret_cast<uintptr_t>(handle));
}

} // namespace

Ref<WindowSurface> WindowSurface::create() {
    return Ref<WindowSurface>::adopt(new WindowSurface);
}

Ref<RowImage> WindowSurface::createBackBuffer(int32_t width, int32_t height) {
    Ref<DibImage> image = createDibImage(width, height, 24);
    dibSection_ = image->dib();
    return image;
}

void WindowSurface::teardown() {
    DrawingSurface::teardown();
    dibSection_ = nullptr;
}

// False tells the paint hook that nothing was copied: no request, another window's request, no DIB
// back buffer or no context. The rectangle is in window coordinates, so the origin is taken off
// for the source. With origin (10, 20), a 100 by 40 rectangle at (30, 50) is read from (20, 30) in
// the DIB.
bool WindowSurface::blit(BlitRequest* request) {
    auto* image = dynamic_cast<DibImage*>(backBuffer());
    if (!request || request->targetHandle() != targetHandle() || !image) return false;
    const HWND window = windowOf(targetHandle());
    auto* paint = dynamic_cast<PaintTarget*>(request);
    // A context from BeginPaint belongs to EndPaint; only one fetched here with GetDC is released
    // here.
    const bool ownContext = !paint || !paint->context();
    const HDC context = ownContext ? GetDC(window) : paint->context();
    if (!context) return false;
    const Rect& r = request->rect();
    BitBlt(context, r.left, r.top, r.width(), r.height(), image->dib()->memoryDC(), r.left - targetOrigin().x,
           r.top - targetOrigin().y, SRCCOPY);
    if (ownContext) ReleaseDC(window, context);
    return true;
}

Ref<PaintTarget> PaintTarget::create() {
    return Ref<PaintTarget>::adopt(new PaintTarget);
}

Ref<WindowCanvas> WindowCanvas::create(Ref<DrawingSurface> surface) {
    return Ref<WindowCanvas>::adopt(new WindowCanvas(std::move(surface)));
}

WindowCanvas::WindowCanvas(Ref<DrawingSurface> surface)
    : Painter(std::move(surface))
    , paintTarget_(PaintTarget::create()) {}

void WindowCanvas::teardown() {
    paintTarget_.reset();
    Painter::teardown();
}

void WindowCanvas::present(const Rect& damage) {
    DrawingSurface* surface = target();
    if (damage.isEmpty() || !surface) return;
    // Anti-aliased edges reach a little past what was damaged.
    const int32_t margin = windowCanvasDamageMargin;
    // With a margin of 2, damage from 1 to 199 on a surface 200 wide becomes 0 to 200: the
    // widening stops at the surface's edges.
    Rect area = damage;
    if (margin > 0)
        area = {std::max(0, area.left - margin), std::max(0, area.top - margin),
                std::min(surface->width(), area.right + margin), std::min(surface->height(), area.bottom + margin)};
    const PixelPoint origin = surface->targetOrigin();
    const HWND window = windowOf(surface->targetHandle());
    const RECT r{area.left + origin.x, area.top + origin.y, area.right + origin.x, area.bottom + origin.y};
    // FALSE leaves the background unerased, which avoids a flash before the copy. UpdateWindow
    // then sends WM_PAINT directly, without waiting for the message queue.
    InvalidateRect(window, &r, FALSE);
    UpdateWindow(window);
}

bool attachWindowCanvas(RenderedNativeWindow* window, bool accelerated) {
    bool result = false;
    if (!window->painter() && previousLink) result = previousLink(window, accelerated);
    auto* backend = dynamic_cast<Win32WindowBackend*>(window->backend());
    if (!backend || dynamic_cast<WindowCanvas*>(window->painter())) return result;
    Ref<DrawingSurface> surface;
    if (Painter* painter = window->painter()) {
        // The surface is referenced before the old painter is detached, so it outlives that
        // painter.
        surface = painter->target() ? Ref<DrawingSurface>::share(painter->target())
                                    : Ref<DrawingSurface>(WindowSurface::create());
        window->attachPainter(nullptr);
    } else {
        surface = WindowSurface::create();
    }
    Ref<WindowCanvas> canvas = WindowCanvas::create(std::move(surface));
    // The hook keeps a plain pointer without a reference, and it must be read before the move
    // below empties canvas.
    backend->setPaintHook({paintWindowCanvas, canvas.get()});
    window->attachPainter(std::move(canvas));
    return true;
}

void paintWindowCanvas(void* data, Win32WindowBackend*, HWND window, MessageRecord& record, bool& handled) {
    auto* canvas = static_cast<WindowCanvas*>(data);
    PaintTarget* target = canvas->paintTarget();
    PAINTSTRUCT paint{};
    target->setContext(BeginPaint(window, &paint));
    try {
        DrawingSurface* surface = canvas->target();
        const Rect surfaceRect = surface ? surface->bounds() : emptyRect;
        const RECT& p = paint.rcPaint;
        Rect paintRect{p.left, p.top, p.right, p.bottom};
        if (paintRect.isEmpty()) paintRect = surfaceRect;
        Rect copied;
        // Without a surface its rectangle is empty, so this test also keeps the null pointer from
        // being used.
        if (intersectRect(copied, surfaceRect, paintRect)) {
            target->setRect(copied);
            target->setTargetHandle(reinterpret_cast<void*>(static_cast<uintptr_t>(window)));
            if (!surface->blit(target) && canvas->paintNesting() == 0) {
                // If painting leads to another WM_PAINT of this window, the count of 1 keeps the
                // inner call from starting a second paint.
                canvas->setPaintNesting(1);
                try {
                    canvas->paint(copied);
                } catch (...) {
                    // Left at 1, the count would stop later paints from filling a missing back
                    // buffer.
                    canvas->setPaintNesting(0);
                    throw;
                }
                canvas->setPaintNesting(0);
            }
        }
    } catch (...) {
        EndPaint(window, &paint);
        // The target lives on with the canvas, and the context is no longer valid after EndPaint.
        target->setContext(0);
        throw;
    }
    EndPaint(window, &paint);
    target->setContext(0);
    record.result = 0;
    handled = true;
}

void initWindowCanvasUnit() {
    previousLink = windowPainterFactory;
    windowPainterFactory = attachWindowCanvas;
}

void finishWindowCanvasUnit() {
    // If another link has since been put in front, the head is left alone.
    if (windowPainterFactory == attachWindowCanvas) windowPainterFactory = previousLink;
    previousLink = nullptr;
}

} // namespace zt
