/*
 * Connects a native window with the painter that draws it. The factory hook supplies a painter at
 * construction, window events resize the painter's surface or repaint it, and the painter calls
 * back through a plain function that gets the window as its context. Teardown detaches the painter
 * before the native window goes, and may end the message loop.
 */
#include "platform/windows/rendered_native_window.h"

#include <utility>

#include "platform/loop/application.h"

namespace zt {

WindowPainterFactory windowPainterFactory = nullptr;
GpuCheckHook gpuCheckHook = nullptr;

namespace {

void paintWindow(void* context, Painter* painter) {
    static_cast<RenderedNativeWindow*>(context)->paint(painter);
}

} // namespace

RenderedNativeWindow::RenderedNativeWindow(bool accelerated, WindowBackendSetup setup)
    : NativeWindow(setup) {
    if (windowPainterFactory) windowPainterFactory(this, accelerated);
}

void RenderedNativeWindow::teardown() {
    attachPainter(nullptr);
    NativeWindow::teardown();
    // Closing the last window ends the message loop.
    if (nativeWindowCount() == 0 && application) application->terminate();
}

void RenderedNativeWindow::repaintAll() {
    if (painter_) painter_->paint({0, 0, width(), height()});
}

void RenderedNativeWindow::updatePainterSize(bool paint) {
    if (!painter_) return;
    int32_t w, h;
    clientSize(w, h);
    const Rect client{0, 0, w, h};
    painter_->surfaceRequest(reinterpret_cast<void*>(backend()->windowHandle()), client);
    if (paint) painter_->paint(client);
}

void RenderedNativeWindow::paint(Painter*) {}

bool RenderedNativeWindow::paintRequest(const Rect& paintRect) {
    return askPainter(paintRect);
}

bool RenderedNativeWindow::askPainter(const Rect&) {
    return painter_ && painter_->target() && painter_->target()->isAccelerated();
}

void RenderedNativeWindow::onWindowEvent(int32_t kind) {
    if (kind == windowVisibilityChanged || kind == windowResized || kind == windowPlacementChanged)
        updatePainterSize(visible());
    else if (kind == windowMoved)
        repaintAll();
    // The base class hears of the event last, when the surface already has its new size.
    NativeWindow::onWindowEvent(kind);
}

int32_t RenderedNativeWindow::closeAction() {
    hide();
    return closeHidesAndDestroysLater;
}

Ref<Painter> RenderedNativeWindow::attachPainter(Ref<Painter> painter) {
    // The previous painter loses its callback first: the caller may keep it longer than this
    // window lives, and the callback holds a bare pointer to the window. After the swap the
    // parameter holds that previous painter, which is why it is returned.
    if (painter_) painter_->setPaintCallback({});
    std::swap(painter_, painter);
    if (painter_) painter_->setPaintCallback({paintWindow, this});
    return painter;
}

void RenderedNativeWindow::recreatePainter(bool accelerated) {
    if (!painter_) return;
    // A painter that has no surface yet does not count as a match and is replaced.
    if (DrawingSurface* surface = painter_->target(); surface && surface->isAccelerated() == accelerated) return;
    attachPainter(nullptr);
    if (windowPainterFactory) windowPainterFactory(this, accelerated);
    updatePainterSize(visible());
}

void startGpuCheckModule() {
    gpuCheckHook = [] { return false; };
}

void stopGpuCheckModule() {
    gpuCheckHook = nullptr;
}

} // namespace zt
