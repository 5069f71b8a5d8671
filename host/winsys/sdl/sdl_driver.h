#pragma once
// The driver that shows the window system's top-level windows through SDL's video on X11. A
// top-level window gets an SDL window, the size of its client area, when it is first shown (hidden,
// child and message windows get none), and what the program changes reaches it; what the window
// manager and other programs do to it reaches the core as the messages SetWindowPos and ShowWindow
// send; it shows its class's icon. The core's rectangle of such a window is the SDL window widened by the frame the
// window manager put around it, as SDL reports it (none without a window manager). Stores are presented through one
// presenter per window. Another thread wakes the waiting driver with an SDL user event. Keys, typed text, the pointer
// and the wheel reach the core as the system's input messages; the keyboard focus SDL reports activates the window in
// the core (one shown without activation stays inactive there); cursors, the mouse capture, the input method's place
// and the display facts come from SDL.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/winsys/driver.h"
#include "host/winsys/sdl/window_presenter.h"

struct SDL_Cursor;
struct SDL_Window;
union SDL_Event;

namespace host::sdl {

class SdlDriver : public Driver {
public:
    // Starts SDL's video; null with SDL's reason when it cannot (no display).
    static std::unique_ptr<SdlDriver> start(std::string& error);
    ~SdlDriver() override;
    SdlDriver(const SdlDriver&) = delete;
    SdlDriver& operator=(const SdlDriver&) = delete;

    // The SDL window that shows a top-level window; null while it has none.
    SDL_Window* sdlWindow(HWND window) const;

    void windowCreated(HWND window) override;
    void windowDestroyed(HWND window) override;
    void windowChanged(HWND window, const RECT& screenRect, bool visible) override;
    void windowTextChanged(HWND window, const std::u16string& text) override;
    // Any thread; on a window of the owner's when it has one.
    int32_t messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) override;
    // SDL's displays, the first the primary one; the DPI is X's screen's when SDL cannot tell,
    // 96 when neither can.
    std::vector<DisplayInfo> displays() override;
    // The frame the window manager gave the last decorated window in its normal state (none
    // before it framed one): the frame hidden windows are given until they are shown.
    FrameMetrics frameMetrics() override;
    // The frame SDL reported for a shown window in the state the core gives it, normal or
    // maximised, while it was visible.
    bool windowFrame(HWND window, RECT& widths) override;
    POINT cursorPos() override;
    void moveCursor(POINT point) override;
    // The system cursors are SDL's of the same looks, drawn ones SDL's colour cursors; none hides it.
    void cursorChanged(const CursorShape* shape) override;
    // The text SDL gave with the key when it was pressed; Ctrl with a letter, and the keys SDL
    // types nothing for (Enter, Backspace, Tab, Escape), give the system's control characters.
    std::u16string keyCharacters(const MSG& keyDown, const uint8_t keyState[256]) override;
    // SDL's screen saver switch.
    bool keepDisplayOn(bool on) override;
    // Raises the SDL window to the keyboard focus.
    void windowActivated(HWND window) override;
    void flashWindow(HWND window, DWORD flags, UINT count, DWORD timeout) override;
    void mouseCaptured(HWND window) override;
    // The input method's candidate window goes under the caret: SDL's text input rectangle.
    void imeCompositionWindow(HWND window, POINT position) override;
    void imeCompositionFont(HWND window, const LOGFONTW& font) override;
    void pumpEvents() override;
    void waitEvents() override;
    void wakeEvents() override;
    void present(HWND window, const std::vector<RECT>& rects) override;
    // The system clipboard is X's: our text goes there as UTF-8 on the driver's thread (a call
    // from another thread is applied by the next pump), and while we own it the text we gave is
    // answered exactly. Otherwise the owner's text is read on the driver's thread, and other
    // threads get the text read last. SDL tells when we lose the clipboard, not when one program
    // hands it to another: the core then sees the change by the text.
    void setClipboardText(const std::u16string& text) override;
    std::optional<std::u16string> clipboardText() override;

private:
    struct Shown {
        SDL_Window* window = nullptr;
        std::unique_ptr<WindowPresenter> presenter;
        HWND modalFor = 0;
        // The frames SDL reported while the window was visible, in its normal and its maximised state.
        std::optional<RECT> normalFrame;
        std::optional<RECT> maximisedFrame;
        // The class icon it shows.
        HICON icon = 0;
        // Shown while another window was active and not activated since: the window manager's
        // focus leaves it inactive in the core.
        bool shownInactive = false;
    };
    // A key down handed to the core, with the text SDL typed for it.
    struct TypedKey {
        WPARAM key = 0;
        LPARAM param = 0;
        std::u16string text;
    };

    explicit SdlDriver(uint32_t wakeEvent);
    // Makes the SDL window of a top-level window about to show, hidden, with its styles' looks.
    SDL_Window* createWindow(HWND window);
    // Brings the SDL window to the core's place (unless it was just placed), size, visibility,
    // state and order.
    void follow(HWND window, SDL_Window* sdl, bool placed);
    // What SDL tells of a window, as the messages of SetWindowPos and ShowWindow.
    void windowEvent(HWND window, const SDL_Event& event);
    // The core takes the place, size and frame SDL has for the window.
    void takePlace(HWND window);
    // Whether SDL reports another frame than the core has for a shown window.
    bool frameChanged(HWND window) const;
    // A window that SDL hid while it was not minimised is hidden in the core too.
    void followHidden(HWND window);
    HWND windowOfId(uint32_t id) const;
    // Input, as the system's messages. A key down answers whether it went to the core.
    bool keyEvent(const SDL_Event& event);
    // Text after a key down is that key's; other text (an input method's) is typed as it stands.
    void textEvent(const SDL_Event& event, bool followsKey);
    void motionEvent(const SDL_Event& event);
    void buttonEvent(const SDL_Event& event);
    void wheelEvent(const SDL_Event& event);
    // The core's activation follows the keyboard focus SDL reports: the window that gained it, or
    // none when the active window lost it to another program.
    void followFocus(HWND gained, bool activeLost);
    // Where keys go: the core's active window, else the SDL window that has the keyboard.
    HWND keyTarget(uint32_t windowId) const;
    // The MK_ flags of the buttons held and of Shift and Ctrl.
    WPARAM mouseKeys() const;
    // Gives SDL the text set last, when it has not had it; on the driver's thread.
    void applyClipboardText();
    // SDL saw the clipboard taken from us (or our own text again, which changes nothing).
    void clipboardUpdated();
    // The owner's text as SDL reads it; on the driver's thread.
    static std::optional<std::u16string> readSystemText();

    const uint32_t wakeEvent_;
    // One wake at a time waits in SDL's queue, however many posts came.
    std::atomic<bool> wakePending_{false};
    // The driver's thread changes the map; other threads (message boxes) only look up.
    mutable std::mutex lock_;
    std::map<HWND, Shown> windows_;
    // The last frame of a decorated window in its normal state, as left, top, right and bottom.
    RECT decoratedFrame_{};
    // The key downs whose characters TranslateMessage has not asked for yet, oldest first.
    std::deque<TypedKey> typed_;
    // The MK_ flags of the mouse buttons held, as the button events told.
    WPARAM buttons_ = 0;
    // The part of a wheel notch (in 1/120) that the events so far did not make whole.
    double wheelCarry_ = 0;
    // The system cursors made so far, by IDC_ number, and the drawn one shown last.
    std::map<uintptr_t, SDL_Cursor*> systemCursors_;
    SDL_Cursor* drawnCursor_ = nullptr;
    // The height of the input method's font, for its rectangle.
    int32_t imeFontHeight_ = 0;
    // X's screen DPI, for displays SDL cannot tell it of; 0 when X cannot either.
    int32_t screenDpi_ = 0;
    mutable std::mutex clipboardLock_;
    bool clipboardOurs_ = false;
    bool clipboardPending_ = false;
    std::u16string ourText_;
    std::optional<std::u16string> foreignText_;
};

} // namespace host::sdl
