#pragma once
// What lies beneath the window system: the display that shows windows and produces input. The
// core tells the driver what changed and asks it for input; the null driver shows nothing,
// records what it was told and plays input a test scripted, so everything runs without a display.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/winsys/logical_font.h"
#include "host/winsys/types.h"

namespace host {

// One monitor as the driver reports it. The defaults are the null driver's monitor.
struct DisplayInfo {
    RECT bounds{0, 0, 1920, 1080}; // on the virtual screen, whose origin is the primary's top-left
    RECT workArea{0, 0, 1920, 1040};
    bool primary = true;
    std::string deviceName = "\\\\.\\DISPLAY1";
    int32_t dpi = 96;
    int32_t refreshRate = 60; // hertz; 0 when unknown
    int32_t bitsPerPixel = 32;
    // For 16 bits per pixel: 6 for 5-6-5 pixels, 5 for 5-5-5.
    int32_t greenBits16 = 6;
};

// The window manager's frame around top-level windows, as the style asks for it (window_frames.cpp).
struct FrameMetrics {
    int32_t cxFrame = 8;
    int32_t cyFrame = 8;
    int32_t cyCaption = 23;
};

// What the pointer looks like: one of the system's cursors, or pixels with a hot spot.
struct CursorShape {
    // The IDC_ number of a system cursor; 0 for one drawn from the pixels.
    uintptr_t standardId = 0;
    int32_t width = 0;
    int32_t height = 0;
    POINT hotSpot{0, 0};
    // Straight-alpha pixels, 0xAARRGGBB, the top row first.
    std::vector<uint32_t> pixels;
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual void windowCreated(HWND window) = 0;
    virtual void windowDestroyed(HWND window) = 0;
    // The window's screen rectangle or visibility changed.
    virtual void windowChanged(HWND window, const RECT& screenRect, bool visible) = 0;
    virtual void windowTextChanged(HWND window, const std::u16string& text) = 0;
    virtual int32_t messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) = 0;
    // The monitors, in the order the system lists them.
    virtual std::vector<DisplayInfo> displays() = 0;
    virtual FrameMetrics frameMetrics() = 0;
    // The pointer on the virtual screen.
    virtual POINT cursorPos() = 0;
    virtual void moveCursor(POINT point) = 0;
    // The cursor shown over the program's windows; null hides it.
    virtual void cursorChanged(const CursorShape* shape) = 0;
    // The characters a key down types, given the thread's key state (keyboard.h); none for keys
    // that type nothing.
    virtual std::u16string keyCharacters(const MSG& keyDown, const uint8_t keyState[256]) = 0;
    // Keeps the display from blanking and the system from sleeping, or lets them again; false
    // when the system refused.
    virtual bool keepDisplayOn(bool on) = 0;
    // Hands the input that arrived to the window system (queueInputMessage); on the driver's thread.
    virtual void pumpEvents() = 0;
    // Blocks the driver's thread until input may have arrived or wakeEvents was called; a wake
    // that came before the wait ends the next wait at once.
    virtual void waitEvents() = 0;
    // Any thread.
    virtual void wakeEvents() = 0;

    // These have nothing to do on a display that has no use for them.
    // The rectangles of a top-level window's store (window_stores.h) that changed, in its coordinates.
    virtual void present(HWND, const std::vector<RECT>&) {}
    // The frame the display has put around a top-level window it shows, as the widths of its left,
    // top, right and bottom sides; false where the window's style and frameMetrics decide. The
    // driver tells the core of a new frame with SetWindowPos(SWP_FRAMECHANGED).
    virtual bool windowFrame(HWND, RECT&) { return false; }
    // The window became the active window: the display brings it forward and gives it the keys.
    virtual void windowActivated(HWND) {}
    // FlashWindowEx's request (activation.h).
    virtual void flashWindow(HWND, DWORD, UINT, DWORD) {}
    // A window took the mouse capture (SetCapture), or none holds it any more (0): the display
    // keeps sending the pointer to it while it is outside.
    virtual void mouseCaptured(HWND) {}
    // Where the input method's composition window goes (the window's client coordinates), and its font.
    virtual void imeCompositionWindow(HWND, POINT) {}
    virtual void imeCompositionFont(HWND, const LOGFONTW&) {}

    // The system clipboard that other programs share carries text only; other formats stay
    // inside the process (host/winsys/clipboard.h). A driver tells of changes it sees by calling
    // clipboardChangedElsewhere from pumpEvents. Without a system clipboard the text stays inside
    // the process too.
    // Our text goes to the system clipboard (empty when we put no text there).
    virtual void setClipboardText(const std::u16string&) {}
    // The system clipboard's text, ours included: exactly what setClipboardText gave while it is
    // still there; none when the clipboard holds no text.
    virtual std::optional<std::u16string> clipboardText() { return std::nullopt; }
    // Whether another program holds the clipboard open, so that nobody else may open it.
    virtual bool clipboardHeldElsewhere() { return false; }
};

class NullDriver : public Driver {
public:
    // Every call the core made, one line each ("create 3", "changed 3 0 0 100 50 visible").
    std::vector<std::string> calls() const;
    void clearCalls();
    // Input played by the next pumpEvents, in order; it wakes a waiting driver thread.
    void queueInput(const MSG& message);
    void setMessageBoxAnswer(int32_t answer);
    // The display facts it reports; one default DisplayInfo and FrameMetrics at first.
    void setDisplays(std::vector<DisplayInfo> displays);
    void setFrameMetrics(const FrameMetrics& frame);
    // The frame of one window, as a window manager would report it; none gives it back to its style.
    void setWindowFrame(HWND window, std::optional<RECT> widths);
    void setCursorPos(POINT point);
    // The shape it was told last; none when hidden or never told.
    std::optional<CursorShape> cursorShape() const;
    // keepDisplayOn requests fail while refused (they are recorded all the same).
    void setKeepDisplayOnRefused(bool refused);
    // A drag of a window's edge by the user, reported by the next pumpEvents after the input
    // (window_manager.h).
    void queueSizing(HWND window, WPARAM edge, const RECT& proposed);
    // The system clipboard as another program changes it: the text it copied (none: something
    // that is not text). The next pumpEvents tells of the change unless reports are off.
    void setForeignClipboardText(std::optional<std::u16string> text);
    // What other programs would paste.
    std::optional<std::u16string> systemClipboardText() const;
    void setClipboardReports(bool on);
    void setClipboardHeldElsewhere(bool held);
    // No text, reports on, nothing held and no report waiting.
    void resetClipboard();

    void windowCreated(HWND window) override;
    void windowDestroyed(HWND window) override;
    void windowChanged(HWND window, const RECT& screenRect, bool visible) override;
    void windowTextChanged(HWND window, const std::u16string& text) override;
    int32_t messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) override;
    std::vector<DisplayInfo> displays() override;
    FrameMetrics frameMetrics() override;
    POINT cursorPos() override;
    // Recorded as "cursorPos x y".
    void moveCursor(POINT point) override;
    // Recorded as "cursor standard N", "cursor W x H" or "cursor none".
    void cursorChanged(const CursorShape* shape) override;
    // A US keyboard layout by key and Shift.
    std::u16string keyCharacters(const MSG& keyDown, const uint8_t keyState[256]) override;
    bool keepDisplayOn(bool on) override;
    void pumpEvents() override;
    void waitEvents() override;
    void wakeEvents() override;
    // Recorded as "present 16 0 0 10 10, 20 0 30 5", "activate 16", "flash 16 3 10 50",
    // "imeWindow 16 5 7" and "imeFont 16 -12 Face".
    void present(HWND window, const std::vector<RECT>& rects) override;
    bool windowFrame(HWND window, RECT& widths) override;
    void windowActivated(HWND window) override;
    void flashWindow(HWND window, DWORD flags, UINT count, DWORD timeout) override;
    void imeCompositionWindow(HWND window, POINT position) override;
    void imeCompositionFont(HWND window, const LOGFONTW& font) override;
    // Recorded as "clipboardText N" with the length in units.
    void setClipboardText(const std::u16string& text) override;
    std::optional<std::u16string> clipboardText() override;
    bool clipboardHeldElsewhere() override;

private:
    struct Sizing {
        HWND window;
        WPARAM edge;
        RECT proposed;
    };

    void record(std::string line);

    mutable std::mutex lock_;
    std::condition_variable wakeup_;
    bool woken_ = false;
    std::vector<std::string> calls_;
    std::deque<MSG> input_;
    std::deque<Sizing> sizings_;
    int32_t messageBoxAnswer_ = IDOK;
    std::vector<DisplayInfo> displays_{DisplayInfo{}};
    FrameMetrics frame_;
    std::map<HWND, RECT> windowFrames_;
    POINT cursor_{0, 0};
    std::optional<CursorShape> cursorShape_;
    bool keepDisplayOnRefused_ = false;
    std::optional<std::u16string> clipboardText_;
    bool clipboardReports_ = true;
    bool clipboardReportWaiting_ = false;
    bool clipboardHeld_ = false;
};

// The driver in use; a null driver serving the first thread that asks when none was set.
Driver& driver();
// Installs a driver; the calling thread becomes the driver's thread, the one that waits in it.
// Returns the previous driver.
std::unique_ptr<Driver> setDriver(std::unique_ptr<Driver> driver);
// Makes the calling thread the one whose waits go through the driver: the message loop's.
void useDriverOnThisThread();
DWORD driverThread();

// The driver's primary monitor (the first when none says so; the default one when there are none).
DisplayInfo primaryDisplay();

} // namespace host
