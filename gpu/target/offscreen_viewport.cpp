/*
 * Gives the viewport subject a real window handle without showing anything, by placing a hidden
 * tool window first and then passing its handle and rectangle to the base class.
 */
#include "gpu/target/offscreen_viewport.h"

#include <utility>

#include "platform/windows/hidden_tool_window.h"

namespace zt {

OffscreenViewport::OffscreenViewport()
    : ViewportSubject(0)
    , hidden_(new HiddenToolWindow) {}

Ref<OffscreenViewport> OffscreenViewport::create(int32_t width, int32_t height) {
    auto viewport = Ref<OffscreenViewport>::adopt(new OffscreenViewport);
    viewport->setSize(width, height);
    return viewport;
}

void OffscreenViewport::setSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    // The handle is tested too, so a first call goes through even when the size already matches.
    if (width == rectangle().width() && height == rectangle().height() && hidden_->handle()) return;
    const Rect rect{0, 0, width, height};
    hidden_->placeHidden(rect);
    setWindowHandle(hidden_->handle());
    update(rect, {0, 0}, false);
}

void OffscreenViewport::teardown() {
    RefCountedObject::free(std::exchange(hidden_, nullptr));
    ViewportSubject::teardown();
}

} // namespace zt
