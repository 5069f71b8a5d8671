/*
 * Holds a top-level window's state and turns changes to it into signals. A setter first offers the
 * change to the backend; when that declines, a WindowEvent goes through dispatchWindowEvents,
 * where applyEvent writes the field and onWindowEvent emits the matching signal. Fields are thus
 * written before their notification runs, and an event that changes nothing stays silent. The
 * constructor needs a setup function that attaches a backend and only then links the window into
 * the list that findNativeWindow searches; teardown unlinks it before letting go of the backend.
 * Key and constraint signals read back what handlers left in their payloads.
 */
#include "platform/windows/native_window.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "platform/loop/linked_list.h"
#include "platform/platform_texts.h"

namespace zt {

WindowBackendSetup windowBackendFactory = nullptr;

namespace {

constexpr int32_t signalBuckets = 16;
// onWindowEvent uses the kind as an index into this table, so a kind added without its signal must
// fail to compile.
static_assert(std::size(windowEventSignals) == lastWindowEvent + 1, "one signal for every window event kind");

NativeWindow* windowList = nullptr;
int32_t windowCount = 0;

} // namespace

NativeWindow::NativeWindow(WindowBackendSetup setup)
    : properties_(makeRef<ObjectList>())
    , signals_(makeRef<SignalDispatcher>(this, signalBuckets)) {
    WindowBackendSetup make = setup ? setup : windowBackendFactory;
    ZT_ASSERT(make != nullptr, "no window backend factory is set");
    // Runs inside the constructor, so a virtual call it makes on this window reaches
    // NativeWindow's own version, not a derived class's override.
    make(this);
    ZT_ASSERT(backend_, "the backend setup attached no backend");
    frameColour_ = backend_->frameColour();
    // Made here rather than on first use like the input payloads, which is why
    // emitConstraintSignal needs no null test.
    boundsPayload_ = makeRef<BoundsSignalPayload>();
    // Linked last, because findNativeWindow calls the backend of the windows in the list without
    // testing for null.
    linkedListPush(this, windowList);
    ++windowCount;
}

// The initial bounds go straight into bounds_ without an event, so no move or resize is announced
// for them.
void NativeWindow::adoptBackend(WindowBackend* backend) {
    ZT_ASSERT(!backend_, "a second backend for a native window");
    Rect initial;
    backend->initialBounds(initial);
    bounds_ = initial;
    backend_ = Ref<WindowBackend>::adopt(backend);
}

void NativeWindow::teardown() {
    // Unlinked before the backend goes, so a search of the list cannot meet a window without one.
    // The count drops only when the window was linked.
    if (linkedListRemove(this, windowList)) --windowCount;
    // Cleared directly and not through setOwner, which would make the owned native windows again.
    for (NativeWindow* w = windowList; w; w = w->next)
        if (w->ownerWindow_ == this) w->ownerWindow_ = nullptr;
    // Emitted while properties and backend are still in place, so handlers can use both for their
    // own cleanup.
    signals_->emit(destroyingSignal, nullptr);
    // The properties may hold per-window objects that must go before the native window does.
    Ref<ObjectList> properties = std::move(properties_);
    // The list was moved out of the member first, so properties() already answers null while the
    // attached objects are released.
    properties->clear();
    properties.reset();
    // Goes before signals_, since a window event dispatched while the native window is destroyed
    // would still emit through the dispatcher.
    backend_.reset();
    signals_.reset();
    keyPayload_.reset();
    pointerPayload_.reset();
    wheelPayload_.reset();
    boundsPayload_.reset();
    RefCountedObject::teardown();
}

bool NativeWindow::paintRequest(const Rect&) {
    return false;
}

void NativeWindow::onWindowEvent(int32_t kind) {
    ZT_ASSERT(kind >= 0 && kind <= lastWindowEvent, "unknown window event kind " + std::to_string(kind));
    signals_->emit(windowEventSignals[kind], nullptr);
    // Called after the signal, so signal handlers learn of the new size before the derived class's
    // onResized runs.
    if (kind == windowResized) onResized();
}

void NativeWindow::constrainBounds(Rect&) {}

int32_t NativeWindow::closeAction() {
    return closeHides;
}

void NativeWindow::onResized() {}

// Leaves the code unchanged, so the key counts as not handled.
void NativeWindow::handleKey(int32_t, uint16_t&, int32_t) {}

void NativeWindow::handlePointer(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void NativeWindow::handleWheel(int32_t, int32_t, int32_t, int32_t) {}

void NativeWindow::setOwner(NativeWindow* owner) {
    ZT_ASSERT(owner != this, "a native window cannot own itself");
    if (owner == ownerWindow_) return;
    // Stored before the native window is made again, because the owner is chosen at that moment.
    // Without a native window, storing it is enough.
    ownerWindow_ = owner;
    if (backend_->hasWindow()) backend_->recreate();
}

bool NativeWindow::presentsOnUpdate() {
    return visible_;
}

// When the backend takes the change, title_ is not written here. Otherwise the event sets it at
// once, and the same title a second time emits nothing. The setters for cursor, visibility,
// standalone, placement, type and options follow the same pattern.
void NativeWindow::setTitle(const String& text) {
    if (!backend_->setTitle(text)) recordEvent(windowTitleChanged, [&](WindowEvent& e) { e.title = text; });
}

void NativeWindow::setCursor(int32_t cursorId) {
    if (!backend_->setCursor(cursorId))
        recordEvent(windowCursorChanged, [&](WindowEvent& e) { e.cursorId = cursorId; });
}

void NativeWindow::setVisibleState(bool visible) {
    noActivate_ = false;
    if (!backend_->setVisible(visible))
        recordEvent(windowVisibilityChanged, [&](WindowEvent& e) { e.visible = visible; });
}

void NativeWindow::setStandalone(bool standalone) {
    if (!backend_->setStandalone(standalone))
        recordEvent(windowStandaloneChanged, [&](WindowEvent& e) { e.standalone = standalone; });
}

void NativeWindow::setPlacementState(int32_t state) {
    if (!backend_->setPlacementState(state))
        recordEvent(windowPlacementChanged, [&](WindowEvent& e) { e.placementState = state; });
}

void NativeWindow::setWindowType(int32_t type) {
    if (!backend_->setWindowType(type)) recordEvent(windowTypeChanged, [&](WindowEvent& e) { e.windowType = type; });
}

void NativeWindow::setOptions(int32_t options) {
    if (!backend_->setOptions(options)) recordEvent(windowOptionsChanged, [&](WindowEvent& e) { e.options = options; });
}

// Example: bounds (10,10,110,60) and a request for (20,30,220,130). The batch is applied
// backwards: the move gives (20,30,120,80), then the resize to 200 by 100 gives (20,30,220,130).
// The resize is announced first, then the move, and handlers of both see the final rectangle.
void NativeWindow::setBoundsFromBackend(const Rect& rect) {
    if (backend_->setBounds(rect)) return;
    Rect r = rect;
    constrainBounds(r);
    WindowEvent events[2];
    events[0].kind = windowResized;
    events[0].width = r.width();
    events[0].height = r.height();
    events[1].kind = windowMoved;
    events[1].position = {r.left, r.top};
    dispatchWindowEvents(this, events, 2);
}

void NativeWindow::clientRect(Rect& out) {
    backend_->clientRect(out);
}

void NativeWindow::clientSize(int32_t& width, int32_t& height) {
    Rect r;
    backend_->clientRect(r);
    width = r.width();
    height = r.height();
}

PixelPoint NativeWindow::clientToScreen(PixelPoint point) {
    return backend_->clientToScreen(point);
}

PixelPoint NativeWindow::screenToClient(PixelPoint point) {
    return backend_->screenToClient(point);
}

bool NativeWindow::isWindowAtPoint(PixelPoint screenPoint) {
    return backend_->isWindowAtPoint(screenPoint);
}

bool NativeWindow::hasCapture() {
    return backend_->hasCapture();
}

bool NativeWindow::isActive() {
    return backend_->isActive();
}

void NativeWindow::activate() {
    backend_->activate();
}

bool NativeWindow::forwardBackendRequest(Image* image, int32_t opacity, bool flag) {
    return backend_->setLayeredImage(image, opacity, flag);
}

void NativeWindow::requestClose() {
    if (!backend_->modalChild()) backend_->handleCloseRequest();
}

void NativeWindow::showModal(NativeWindow* owner) {
    if (visible_) return;
    noActivate_ = false;
    backend_->runModal(owner ? owner->backend() : nullptr);
}

void NativeWindow::showWithoutActivation(NativeWindow* anchor) {
    if (visible_) return;
    backend_->showWithoutActivation(anchor);
    // Set last, because a setVisibleState call made on the way would clear the flag again.
    noActivate_ = true;
}

void NativeWindow::emitKeySignal(int32_t kind, uint16_t& character, int32_t modifiers) {
    if (!keyPayload_) keyPayload_ = makeRef<KeySignalPayload>();
    keyPayload_->kind = kind;
    keyPayload_->code = character;
    keyPayload_->modifiers = modifiers;
    signals_->emit(keySignal, keyPayload_.get());
    // Copies a handler's replacement back to the caller: if a handler turns 97 into 65, the caller
    // goes on with 65, and 0 marks the key handled.
    character = keyPayload_->code;
}

void NativeWindow::emitPointerSignal(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action) {
    if (!pointerPayload_) pointerPayload_ = makeRef<PointerSignalPayload>();
    PointerSignalPayload& p = *pointerPayload_;
    p.modifiers = modifiers;
    p.x = x;
    p.y = y;
    p.button = button;
    p.action = action;
    signals_->emit(pointerSignal, &p);
}

void NativeWindow::emitWheelSignal(int32_t modifiers, int32_t x, int32_t y, int32_t notches) {
    if (!wheelPayload_) wheelPayload_ = makeRef<WheelSignalPayload>();
    WheelSignalPayload& p = *wheelPayload_;
    p.modifiers = modifiers;
    p.x = x;
    p.y = y;
    p.notches = notches;
    signals_->emit(wheelSignal, &p);
}

void NativeWindow::emitConstraintSignal(Rect& rect) {
    // The payload holds a copy, so handlers change that and the caller's rectangle is updated only
    // after the emit returns.
    boundsPayload_->rect = rect;
    signals_->emit(boundsConstraintSignal, boundsPayload_.get());
    rect = boundsPayload_->rect;
}

bool NativeWindow::applyEvent(const WindowEvent& e) {
    // Copies a field that differs from the event's value; true when it did.
    auto take = [](auto& field, const auto& value) {
        if (field == value) return false;
        field = value;
        return true;
    };
    switch (e.kind) {
    case windowActivated:
        // Returning false keeps active_ as it was and suppresses the activation signal, so
        // listeners do not take the blocked window for the active one.
        if (WindowBackend* child = backend_->modalChild()) {
            // The modal window takes the activation; this one stays as it is.
            child->flash();
            child->activate();
            return false;
        }
        return take(active_, true);
    case windowDeactivated:
        return take(active_, false);
    case windowTitleChanged:
        return take(title_, e.title);
    case windowCursorChanged:
        return take(cursorId_, e.cursorId);
    case windowVisibilityChanged:
        return take(visible_, e.visible);
    case windowMoved:
        if (e.position.x == bounds_.left && e.position.y == bounds_.top) return false;
        // A move keeps the size: the right and bottom edges are recomputed from the new corner
        // plus the old width and height.
        bounds_ = {e.position.x, e.position.y, e.position.x + bounds_.width(), e.position.y + bounds_.height()};
        return true;
    case windowResized:
        if (e.width == bounds_.width() && e.height == bounds_.height()) return false;
        // A resize keeps the top left corner, so it relies on a move in the same batch having been
        // applied already if both change.
        bounds_.right = bounds_.left + e.width;
        bounds_.bottom = bounds_.top + e.height;
        return true;
    case windowStandaloneChanged:
        return take(standalone_, e.standalone);
    case windowTopmostChanged:
        return take(topmost_, e.topmost);
    case windowPlacementChanged:
        return take(placementState_, e.placementState);
    case windowTypeChanged:
        return take(windowType_, e.windowType);
    case windowOptionsChanged:
        return take(options_, e.options);
    default:
        ZT_FAIL("window event kind " + std::to_string(e.kind) + " cannot be dispatched");
    }
}

void dispatchWindowEvents(NativeWindow* window, const WindowEvent* events, int32_t count) {
    ZT_ASSERT(count >= 1, "a batch of window events needs at least one event");
    std::vector<bool> changed(static_cast<std::size_t>(count));
    // Records per event whether a field changed, since the notifications wait until the whole
    // batch is applied. With two events of one kind, the earlier is applied last, so its value
    // stays.
    for (int32_t i = count - 1; i >= 0; --i) changed[static_cast<std::size_t>(i)] = window->applyEvent(events[i]);
    for (int32_t i = 0; i < count; ++i)
        if (changed[static_cast<std::size_t>(i)]) window->onWindowEvent(events[i].kind);
}

NativeWindow* findNativeWindow(host::HWND handle) {
    if (!handle) return nullptr;
    // hasWindow is asked first, so the handle is compared only for windows that have a native one.
    for (NativeWindow* w = windowList; w; w = w->next)
        if (w->backend()->hasWindow() && w->backend()->windowHandle() == handle) return w;
    return nullptr;
}

int32_t nativeWindowCount() {
    return windowCount;
}

NativeWindow* firstNativeWindow() {
    return windowList;
}

void setWindowBackendFactory(WindowBackendSetup factory) {
    // A second module cannot silently replace the first one's factory; finishNativeWindows has to
    // clear it in between.
    ZT_ASSERT(windowBackendFactory == nullptr, "the window backend factory is set already");
    windowBackendFactory = factory;
}

void finishNativeWindows() {
    windowBackendFactory = nullptr;
}

} // namespace zt
