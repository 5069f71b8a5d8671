#pragma once
// RenderedNativeWindow: a native window painted through a Painter, which the painter-factory
// chain gives it at creation. It keeps the painter's surface sized to the client area, and the
// application ends when the last native window goes. The toolkit's window host derives from it.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "drawing/painter/painter.h"
#include "foundation/core/ref.h"
#include "platform/windows/native_window.h"

namespace zt {

class RenderedNativeWindow;

// A link of the painter-factory chain: attaches a painter to the window, accelerated (GPU) or
// software as asked, or passes the call on to the link it replaced; answers whether the window
// got its painter.
using WindowPainterFactory = bool (*)(RenderedNativeWindow* window, bool accelerated);

// The head of the chain; each link keeps the head it replaced.
extern WindowPainterFactory windowPainterFactory;

// Whether a native window should get a GPU painter. Its module starts it answering false; the
// GPU subsystem replaces it.
using GpuCheckHook = bool (*)();
extern GpuCheckHook gpuCheckHook;
void startGpuCheckModule();
void stopGpuCheckModule();

class RenderedNativeWindow : public NativeWindow {
public:
    explicit RenderedNativeWindow(bool accelerated, WindowBackendSetup setup = nullptr);

    // Paints the window's whole area.
    virtual void repaintAll();
    // Hands the painter's surface the native window and the client rectangle; paint also paints
    // all of it.
    virtual void updatePainterSize(bool paint);
    // The paint callback of the painter; the toolkit draws here.
    virtual void paint(Painter* painter);

    // Whether the painter's surface is accelerated; it draws nothing itself.
    bool paintRequest(const Rect& paintRect) override;
    bool askPainter(const Rect& paintRect);
    void onWindowEvent(int32_t kind) override;
    // Hides the window and destroys it later.
    int32_t closeAction() override;

    Painter* painter() const { return painter_.get(); }
    // Stores the painter (null for none) with this window's paint callback; the previous one,
    // its callback cleared, goes back to the caller.
    Ref<Painter> attachPainter(Ref<Painter> painter);
    // Makes the painter anew through the chain unless its surface already is of the kind.
    void recreatePainter(bool accelerated);

protected:
    // Frees the painter, then the native window; the last native window terminates the
    // application.
    void teardown() override;

private:
    Ref<Painter> painter_;
};

} // namespace zt
