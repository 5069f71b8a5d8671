/*
 * Supplies the behaviour a backend has until a derived class overrides it: commands do nothing,
 * and queries answer from the owner or with a fixed neutral value. Changes are declined, which
 * leaves the owner to record them. The hit test is built on the virtual coordinate and
 * client-rectangle methods, so overriding those is enough to correct it. The owner pointer is used
 * unchecked after construction.
 */
#include "platform/windows/window_backend.h"

#include "foundation/core/assert.h"
#include "gui/services/accent_color.h"
#include "platform/platform_texts.h"
#include "platform/windows/native_window.h"

namespace zt {

WindowBackend::WindowBackend(NativeWindow* owner)
    : owner_(owner) {
    ZT_ASSERT(owner != nullptr, "window backend without owner");
}

// Runs once the constructor has finished, so virtual calls made on the backend during adoption
// reach the derived class's overrides.
void WindowBackend::attachToOwner() {
    owner_->adoptBackend(this);
}

bool WindowBackend::isActive() {
    return owner_->active();
}

// The right and bottom edges are outside: in a 100 by 50 client, (99, 49) is inside and (100, 49)
// is not. An empty client contains no point.
bool WindowBackend::isPointInClient(PixelPoint screenPoint) {
    PixelPoint p = screenToClient(screenPoint);
    Rect client;
    clientRect(client);
    return p.x >= 0 && p.x < client.width() && p.y >= 0 && p.y < client.height();
}

void WindowBackend::initialBounds(Rect& out) {
    out = emptyRect;
}

bool WindowBackend::hasCapture() {
    return false;
}

PixelPoint WindowBackend::clientToScreen(PixelPoint point) {
    return point;
}

PixelPoint WindowBackend::screenToClient(PixelPoint point) {
    return point;
}

bool WindowBackend::isWindowAtPoint(PixelPoint) {
    return false;
}

// False here and in the setters below hands the change back to the owner. An override that answers
// true has to report the change as a window event itself.
bool WindowBackend::setBounds(const Rect&) {
    return false;
}

bool WindowBackend::setTitle(const String&) {
    return false;
}

bool WindowBackend::setCursor(int32_t) {
    return false;
}

bool WindowBackend::setVisible(bool) {
    return false;
}

bool WindowBackend::setStandalone(bool) {
    return false;
}

bool WindowBackend::setTopmost(bool) {
    return false;
}

bool WindowBackend::setPlacementState(int32_t) {
    return false;
}

bool WindowBackend::setWindowType(int32_t) {
    return false;
}

bool WindowBackend::setOptions(int32_t) {
    return false;
}

void WindowBackend::flash() {}

void WindowBackend::activate() {}

void WindowBackend::handleCloseRequest() {}

void WindowBackend::setCapture() {}

void WindowBackend::releaseCapture() {}

void WindowBackend::invalidateAll() {}

void WindowBackend::invalidateRect(const Rect&) {}

void WindowBackend::clientRect(Rect& out) {
    out = {0, 0, owner_->width(), owner_->height()};
}

PixelPoint WindowBackend::clientOffset() {
    return {};
}

host::HWND WindowBackend::windowHandle() {
    return 0;
}

bool WindowBackend::setLayeredImage(Image*, int32_t, bool) {
    return false;
}

// The triple is read only when the lookup succeeds, since otherwise it may hold nothing useful.
Color WindowBackend::frameColour() {
    RgbTriple accent;
    return accentColor(accent) ? colorFromRgbTriple(accent, 255) : defaultFrameColour;
}

int32_t WindowBackend::keyState(int32_t) {
    return 0;
}

// Returns at once, because there is no window whose hiding could be waited for.
void WindowBackend::runModal(WindowBackend*) {}

// The anchor is ignored and the owner's visible state set directly, as there is no system window
// to keep from taking the focus.
void WindowBackend::showWithoutActivation(NativeWindow*) {
    owner_->setVisibleState(true);
}

bool WindowBackend::isForeground() {
    return false;
}

bool WindowBackend::setProgress(int32_t, float) {
    return false;
}

bool WindowBackend::setImeState(const ImeState&) {
    return false;
}

bool WindowBackend::hasWindow() {
    return false;
}

void WindowBackend::ensureCreated() {}

void WindowBackend::recreate() {}

} // namespace zt
