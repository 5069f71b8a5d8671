#pragma once
// NativeWindow: the toolkit's handle on one top-level native window. It keeps the window's state
// in its own fields and asks its WindowBackend for every change: when the backend does not take
// a change (no native window yet, or nothing to do), the window records it by dispatching a
// window event to itself. Every applied event that changed a field is announced through the
// event hook, which re-emits it on the window's signal dispatcher (windowEventSignals). Input
// arrives through the three input handlers, which the toolkit overrides. Main thread only.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/signals.h"
#include "host/winsys/types.h"
#include "imaging/pictures/image.h"
#include "platform/windows/window_backend.h"
#include "platform/windows/window_event.h"

namespace zt {

// Makes the window's backend and attaches it (WindowBackend::create).
using WindowBackendSetup = void (*)(NativeWindow* window);

// The signals of a native window besides those of its window events.
constexpr int32_t destroyingSignal = 0;
constexpr int32_t keySignal = 20;
constexpr int32_t pointerSignal = 21;
constexpr int32_t wheelSignal = 22;
constexpr int32_t boundsConstraintSignal = 23;

// Key kinds.
constexpr int32_t keyUp = 0;
constexpr int32_t keyDown = 1;
constexpr int32_t keyCharacter = 2;

// The payloads of the input and constraint signals, one of each per window, reused.
class KeySignalPayload : public RefCountedObject {
public:
    int32_t kind = 0;
    uint16_t code = 0; // the character, or the key code; a handler may replace it
    int32_t modifiers = 0;
};

class PointerSignalPayload : public RefCountedObject {
public:
    int32_t modifiers = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 0;
    int32_t action = 0;
};

class WheelSignalPayload : public RefCountedObject {
public:
    int32_t modifiers = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t notches = 0;
};

class BoundsSignalPayload : public RefCountedObject {
public:
    Rect rect; // a handler may change it
};

// Applies the events from the last to the first, so that every field of the batch is in place
// before the first notification, then notifies those that changed something in batch order.
// A count below 1, the capture kind and kinds above windowOptionsChanged are assertion failures.
void dispatchWindowEvents(NativeWindow* window, const WindowEvent* events, int32_t count);

// Close actions.
constexpr int32_t closeDoesNothing = 0;
constexpr int32_t closeHides = 1;
constexpr int32_t closeHidesAndDestroysLater = 2;
constexpr int32_t closeMinimises = 3;

class NativeWindow : public RefCountedObject {
public:
    // The link in the list of live windows, newest first.
    NativeWindow* next = nullptr;

    // The backend from setup, or from windowBackendFactory without one (which must then be set).
    explicit NativeWindow(WindowBackendSetup setup = nullptr);

    // The system's paint rectangle, while the backend paints without a paint hook of its own.
    virtual bool paintRequest(const Rect& paintRect);
    // Emits the kind's signal; after a resize also calls onResized.
    virtual void onWindowEvent(int32_t kind);
    // May change a proposed outer rectangle (a size being dragged or bounds about to be set).
    virtual void constrainBounds(Rect& rect);
    // What a close request means (closeDoesNothing ... closeMinimises); the base hides.
    virtual int32_t closeAction();
    virtual void onResized();
    // Setting code to 0 marks the key handled.
    virtual void handleKey(int32_t modifiers, uint16_t& code, int32_t kind);
    virtual void handlePointer(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action);
    virtual void handleWheel(int32_t modifiers, int32_t x, int32_t y, int32_t notches);
    // The window whose native window owns this one's (after a modal owner, before the hidden
    // application window). The owner is chosen when the native window is made, so an existing
    // one is made again.
    virtual void setOwner(NativeWindow* owner);
    // Whether the end of an update presents at once: while visible; a hidden window paints when
    // it is shown.
    virtual bool presentsOnUpdate();

    void setTitle(const String& text);
    void setCursor(int32_t cursorId);
    // Also ends showing without activation.
    void setVisibleState(bool visible);
    void setStandalone(bool standalone);
    void setPlacementState(int32_t state);
    void setWindowType(int32_t type);
    void setOptions(int32_t options);
    // Not taken by the backend: constrainBounds, then a resize and a move.
    void setBoundsFromBackend(const Rect& rect);
    void hide() { setVisibleState(false); }

    int32_t width() const { return bounds_.width(); }
    int32_t height() const { return bounds_.height(); }
    void clientRect(Rect& out);
    void clientSize(int32_t& width, int32_t& height);
    PixelPoint clientToScreen(PixelPoint point);
    PixelPoint screenToClient(PixelPoint point);
    bool isWindowAtPoint(PixelPoint screenPoint);
    bool hasCapture();
    // The backend's test, which also sees activations the window missed.
    bool isActive();
    void activate();
    bool forwardBackendRequest(Image* image, int32_t opacity, bool flag);
    // Unless a modal child is shown over the window.
    void requestClose();
    // Nothing when visible; returns when the window has been hidden again.
    void showModal(NativeWindow* owner);
    // Nothing when visible; the window is not activated until it is shown normally.
    void showWithoutActivation(NativeWindow* anchor);

    // character is the key's character or code, replaced by what the handlers left in it.
    void emitKeySignal(int32_t kind, uint16_t& character, int32_t modifiers);
    void emitPointerSignal(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action);
    void emitWheelSignal(int32_t modifiers, int32_t x, int32_t y, int32_t notches);
    // The handlers may change the rectangle.
    void emitConstraintSignal(Rect& rect);

    WindowBackend* backend() const { return backend_.get(); }
    // Objects other subsystems attach to the window; freed with it, before its backend.
    ObjectList* properties() const { return properties_.get(); }
    SignalDispatcher* signals() const { return signals_.get(); }
    const Rect& bounds() const { return bounds_; }
    const String& title() const { return title_; }
    int32_t cursorId() const { return cursorId_; }
    bool visible() const { return visible_; }
    bool topmost() const { return topmost_; }
    int32_t placementState() const { return placementState_; }
    int32_t windowType() const { return windowType_; }
    bool active() const { return active_; }
    bool standalone() const { return standalone_; }
    int32_t options() const { return options_; }
    Color frameColour() const { return frameColour_; }
    bool noActivate() const { return noActivate_; }
    NativeWindow* ownerWindow() const { return ownerWindow_; }

protected:
    // Unlinks the window, emits the destroying signal, frees the properties, then the backend
    // (which destroys the native window).
    void teardown() override;

private:
    friend class WindowBackend;
    friend void dispatchWindowEvents(NativeWindow* window, const WindowEvent* events, int32_t count);

    void adoptBackend(WindowBackend* backend);
    // Copies the event's field when it differs; true when it did.
    bool applyEvent(const WindowEvent& event);
    // Dispatches one event of the kind, its field filled in by fill.
    template <typename Fill> void recordEvent(int32_t kind, Fill fill) {
        WindowEvent event;
        event.kind = kind;
        fill(event);
        dispatchWindowEvents(this, &event, 1);
    }

    Ref<WindowBackend> backend_;
    Ref<ObjectList> properties_;
    Ref<SignalDispatcher> signals_;
    Rect bounds_;
    String title_;
    int32_t cursorId_ = 0;
    bool visible_ = false;
    bool topmost_ = false;
    int32_t placementState_ = 0;
    int32_t windowType_ = 1;
    bool active_ = false;
    bool standalone_ = false;
    Ref<KeySignalPayload> keyPayload_;
    Ref<PointerSignalPayload> pointerPayload_;
    Ref<WheelSignalPayload> wheelPayload_;
    Ref<BoundsSignalPayload> boundsPayload_;
    int32_t options_ = optionSystemMenu | optionMinimiseBox | optionMaximiseBox;
    Color frameColour_ = 0;
    bool noActivate_ = false;
    NativeWindow* ownerWindow_ = nullptr; // not referenced: cleared when the owner goes
};

// The live window whose backend has a native window with the handle; null for none.
NativeWindow* findNativeWindow(host::HWND handle);
int32_t nativeWindowCount();
// The newest window; the others follow through next.
NativeWindow* firstNativeWindow();

// What makes the backend of a window created without a setup of its own; set once (a second
// setting is an assertion failure) by the backend's module.
extern WindowBackendSetup windowBackendFactory;
void setWindowBackendFactory(WindowBackendSetup factory);

// Module end: the factory may be set again by a module started later.
void finishNativeWindows();

} // namespace zt
