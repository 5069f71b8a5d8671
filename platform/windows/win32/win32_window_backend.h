#pragma once
// Win32WindowBackend: one top-level window of the window system per NativeWindow, made when the
// window is first shown or first needs its handle, with a class of its own and a procedure
// routed to the backend. It computes the window's styles from the NativeWindow's type, state
// and options, reports what the system did as window events, decodes input for the window's
// input handlers, and keeps the taskbar progress, the mouse capture on presses, modal and
// no-activate showing, layered images, the dark title bar and the input method's composition
// window. Main thread only.
#include <cstdint>

#include "drawing/color/font_record.h"
#include "host/shell/taskbar_list.h"
#include "host/winsys/types.h"
#include "platform/input/key_input.h"
#include "platform/system/notification_hub.h"
#include "platform/windows/native_window.h"
#include "platform/windows/window_backend.h"

namespace zt {

class Win32WindowBackend;

// What the window canvas puts in place of the backend's own WM_PAINT handling.
struct PaintHook {
    void (*function)(void* data, Win32WindowBackend* backend, host::HWND window, MessageRecord& record,
                     bool& handled) = nullptr;
    void* data = nullptr;
};

class Win32WindowBackend : public WindowBackend {
public:
    // windowBackendFactory's link.
    static void setup(NativeWindow* window) { WindowBackend::create<Win32WindowBackend>(window); }

    explicit Win32WindowBackend(NativeWindow* owner);

    void initialBounds(Rect& out) override;
    bool hasCapture() override;
    PixelPoint clientToScreen(PixelPoint point) override;
    PixelPoint screenToClient(PixelPoint point) override;
    bool isWindowAtPoint(PixelPoint screenPoint) override;
    bool setBounds(const Rect& rect) override;
    bool setTitle(const String& text) override;
    bool setCursor(int32_t cursorId) override;
    bool setVisible(bool visible) override;
    bool setStandalone(bool standalone) override;
    bool setTopmost(bool topmost) override;
    bool setPlacementState(int32_t state) override;
    bool setWindowType(int32_t type) override;
    bool setOptions(int32_t options) override;
    void flash() override;
    void activate() override;
    void handleCloseRequest() override;
    void setCapture() override;
    void releaseCapture() override;
    void invalidateAll() override;
    void invalidateRect(const Rect& rect) override;
    void clientRect(Rect& out) override;
    PixelPoint clientOffset() override;
    host::HWND windowHandle() override;
    // Clicks always pass through the layered window, whatever the flag says.
    bool setLayeredImage(Image* image, int32_t opacity, bool clicksPassThrough) override;
    // The window background colour, opaque.
    Color frameColour() override;
    int32_t keyState(int32_t virtualKey) override;
    void runModal(WindowBackend* ownerBackend) override;
    void showWithoutActivation(NativeWindow* anchor) override;
    bool isForeground() override;
    bool setProgress(int32_t kind, float fraction) override;
    bool setImeState(const ImeState& state) override;
    bool hasWindow() override;
    void ensureCreated() override;
    void recreate() override;

    // Posts the message that frees the owner from the window procedure.
    void postDestroyLater();
    void setPaintHook(PaintHook hook) { paintHook_ = hook; }
    // What the backend keeps for the taskbar button and the input method.
    uint8_t progressFlag() const { return progressFlag_; }
    float progressFraction() const { return progressFraction_; }
    const host::POINT& imePosition() const { return imePosition_; }
    bool paintedOnce() const { return paintedOnce_; }
    bool darkFrame() const { return darkFrame_; }
    WindowBackend* modalOwner() const { return modalOwner_; }

    // The class procedure of the backend windows: the first message of a window being created
    // routes the window to its backend.
    static host::LRESULT classProc(host::HWND window, host::UINT message, host::WPARAM wParam, host::LPARAM lParam);

protected:
    // The window goes without reporting events to the owner, whose properties are gone already;
    // then the routing and the taskbar list.
    void teardown() override;

private:
    static host::LRESULT windowProc(void* data, RoutedMessage& message);
    static void pointerInput(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action);
    static void wheelInput(void* data, int32_t modifiers, int32_t x, int32_t y, int32_t notches);
    static void keyInput(void* data, int32_t modifiers, uint16_t& code, int32_t kind);

    // Before the default procedure; handled skips it.
    void handleMessage(host::HWND window, MessageRecord& record, bool& handled);
    // After the default procedure, for the messages nobody handled.
    void afterMessage(host::HWND window, MessageRecord& record);
    void handlePaint(host::HWND window, MessageRecord& record, bool& handled);
    void pointerMessage(int32_t modifiers, int32_t x, int32_t y, int32_t button, int32_t action);
    void drawFrameLine(host::HWND window);
    void taskbarButtonCreated();
    // One event of the kind to the owner, its field filled in by fill; the notification of a kind
    // that is only told. Neither while the window goes silently.
    template <typename Fill> void report(int32_t kind, Fill fill) {
        if (silent_) return;
        WindowEvent event;
        event.kind = kind;
        fill(event);
        dispatchWindowEvents(owner(), &event, 1);
    }
    void notify(int32_t kind);
    // The styles of the owner's state, with another type when given.
    void rewriteStyles(int32_t eventKind);
    // Shows the owner's placement state.
    void showPlacementState();
    void updateImeComposition(bool position, bool font);
    host::HWND ownerWindowForCreation();

    host::HWND window_ = 0;
    host::WNDPROC routedProcedure_ = nullptr;
    host::HWND routedWindow_ = 0;
    bool styleGuard_ = false;
    host::ITaskbarList3* taskbarList_ = nullptr;
    uint8_t progressFlag_ = 0;
    float progressFraction_ = 0;
    KeyDecoderState keyState_;
    bool paintedOnce_ = false;
    host::POINT imePosition_;
    FontSpec imeFont_;
    bool darkFrame_ = false;
    WindowBackend* modalOwner_ = nullptr;
    bool captureOnPress_ = true;
    bool releaseAfterInput_ = false;
    PaintHook paintHook_;
    // While the window is destroyed by the teardown or to be made again, its last messages
    // report nothing to the owner: they change nothing of the owner's state.
    bool silent_ = false;
};

// The message that frees a backend window's owner from its procedure, a channel of the
// notification hub; the taskbar-button-created message, as the system registers it.
extern int32_t destroyLaterMessage;
extern host::UINT taskbarButtonCreatedMessage;

// Module start: the two messages, the creation lock, and the factory in windowBackendFactory.
// The end unregisters the class when it was registered and deletes the background brush.
void initWin32WindowUnit();
void finishWin32WindowUnit();

} // namespace zt
