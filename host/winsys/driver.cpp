/*
 * Holds the process's one driver and the thread it belongs to, and implements the driver that
 * stands in when none was set. NullDriver shows nothing: it writes many of its calls down as text
 * lines and answers from values given to its setters. Input, sizings and clipboard reports are
 * queued from any thread, wake waitEvents, and reach the window system when pumpEvents runs. Its
 * state is guarded by lock_, which is released before calling record, wakeEvents or the window
 * system.
 */
#include "host/winsys/driver.h"

#include <utility>

#include "host/winsys/clipboard.h"
#include "host/winsys/keyboard.h"
#include "host/winsys/messages.h"
#include "host/winsys/window_manager.h"

namespace host {

namespace {

// The lock covers replacing the driver and its thread, not calls made on the driver itself.
struct DriverSlot {
    std::mutex lock;
    std::unique_ptr<Driver> driver;
    DWORD thread = 0;
};

DriverSlot& slot() {
    static DriverSlot s;
    return s;
}

std::string handleText(HWND window) {
    return std::to_string(window);
}

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

} // namespace

// The first call installs a NullDriver and makes the caller its thread. The reference is used
// after the lock is released, so a driver replaced through setDriver must be kept alive until
// nobody uses it.
Driver& driver() {
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (!s.driver) {
        s.driver = std::make_unique<NullDriver>();
        s.thread = GetCurrentThreadId();
    }
    return *s.driver;
}

// Hands the former driver back, null if there was none, so it is not destroyed under the lock.
// Passing null makes the next driver() call install a new NullDriver.
std::unique_ptr<Driver> setDriver(std::unique_ptr<Driver> driver) {
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.thread = GetCurrentThreadId();
    std::swap(s.driver, driver);
    return driver;
}

void useDriverOnThisThread() {
    // Must come before the lock, which driver() takes itself. It also ensures that a later first
    // use cannot overwrite the thread set here.
    driver();
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.thread = GetCurrentThreadId();
}

DWORD driverThread() {
    // Creates the driver if needed, so the thread is never read before one has been assigned.
    driver();
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    return s.thread;
}

// Falls back to the first display when none is marked primary, and to a default DisplayInfo when
// the list is empty.
DisplayInfo primaryDisplay() {
    const std::vector<DisplayInfo> all = driver().displays();
    for (const DisplayInfo& d : all)
        if (d.primary) return d;
    return all.empty() ? DisplayInfo{} : all.front();
}

std::vector<std::string> NullDriver::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

void NullDriver::clearCalls() {
    std::lock_guard guard(lock_);
    calls_.clear();
}

void NullDriver::record(std::string line) {
    std::lock_guard guard(lock_);
    calls_.push_back(std::move(line));
}

// The inner scope ends before wakeEvents, which takes the same lock.
void NullDriver::queueInput(const MSG& message) {
    {
        std::lock_guard guard(lock_);
        input_.push_back(message);
    }
    wakeEvents();
}

void NullDriver::setMessageBoxAnswer(int32_t answer) {
    std::lock_guard guard(lock_);
    messageBoxAnswer_ = answer;
}

void NullDriver::windowCreated(HWND window) {
    record("create " + handleText(window));
}

void NullDriver::windowDestroyed(HWND window) {
    {
        std::lock_guard guard(lock_);
        // Without this a later window given the same handle would inherit the frame.
        windowFrames_.erase(window);
    }
    record("destroy " + handleText(window));
}

// Window 7 shown at 640 by 480 gives "changed 7 0 0 640 480 visible".
void NullDriver::windowChanged(HWND window, const RECT& r, bool visible) {
    record("changed " + handleText(window) + " " + rectText(r) + (visible ? " visible" : " hidden"));
}

void NullDriver::windowTextChanged(HWND window, const std::u16string& text) {
    record("text " + handleText(window) + " " + std::to_string(text.size()));
}

// Answers at once with the preset value; only the owner and flags are recorded, not the texts.
int32_t NullDriver::messageBox(HWND owner, const std::u16string&, const std::u16string&, UINT flags) {
    record("messageBox " + handleText(owner) + " " + std::to_string(flags));
    std::lock_guard guard(lock_);
    return messageBoxAnswer_;
}

void NullDriver::setDisplays(std::vector<DisplayInfo> displays) {
    std::lock_guard guard(lock_);
    displays_ = std::move(displays);
}

void NullDriver::setFrameMetrics(const FrameMetrics& frame) {
    std::lock_guard guard(lock_);
    frame_ = frame;
}

void NullDriver::setWindowFrame(HWND window, std::optional<RECT> widths) {
    std::lock_guard guard(lock_);
    if (widths)
        windowFrames_[window] = *widths;
    else
        windowFrames_.erase(window);
}

bool NullDriver::windowFrame(HWND window, RECT& widths) {
    std::lock_guard guard(lock_);
    auto it = windowFrames_.find(window);
    if (it == windowFrames_.end()) return false;
    widths = it->second;
    return true;
}

void NullDriver::setCursorPos(POINT point) {
    std::lock_guard guard(lock_);
    cursor_ = point;
}

void NullDriver::setKeepDisplayOnRefused(bool refused) {
    std::lock_guard guard(lock_);
    keepDisplayOnRefused_ = refused;
}

std::vector<DisplayInfo> NullDriver::displays() {
    std::lock_guard guard(lock_);
    return displays_;
}

FrameMetrics NullDriver::frameMetrics() {
    std::lock_guard guard(lock_);
    return frame_;
}

POINT NullDriver::cursorPos() {
    std::lock_guard guard(lock_);
    return cursor_;
}

// Setting the position through setCursorPos leaves no line, so only moves asked of the driver are
// recorded.
void NullDriver::moveCursor(POINT point) {
    record("cursorPos " + std::to_string(point.x) + " " + std::to_string(point.y));
    setCursorPos(point);
}

void NullDriver::cursorChanged(const CursorShape* shape) {
    if (!shape)
        record("cursor none");
    else if (shape->standardId)
        record("cursor standard " + std::to_string(shape->standardId));
    else
        record("cursor " + std::to_string(shape->width) + " x " + std::to_string(shape->height));
    std::lock_guard guard(lock_);
    // Copied, so cursorShape can answer after the caller's shape is gone; null clears it.
    cursorShape_ = shape ? std::optional<CursorShape>(*shape) : std::nullopt;
}

std::optional<CursorShape> NullDriver::cursorShape() const {
    std::lock_guard guard(lock_);
    return cursorShape_;
}

// Maps keys to characters by a fixed US layout. Only the pressed bit of Shift is looked at, so
// Caps Lock and Control change nothing, and a key found nowhere gives an empty string.
std::u16string NullDriver::keyCharacters(const MSG& keyDown, const uint8_t keyState[256]) {
    const UINT key = static_cast<UINT>(keyDown.wParam & 0xFF);
    const bool shift = keyState[VK_SHIFT] & 0x80;
    // Key 65 without Shift becomes 65 - 65 + 97 = 97, 'a'.
    if (key >= 'A' && key <= 'Z') return std::u16string(1, static_cast<char16_t>(shift ? key : key - 'A' + 'a'));
    if (key >= '0' && key <= '9')
        return std::u16string(1, shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key));
    // The numeric pad ignores Shift.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return std::u16string(1, static_cast<char16_t>(u'0' + key - VK_NUMPAD0));
    struct Typed {
        UINT key;
        char16_t plain;
        char16_t shifted;
    };
    static constexpr Typed typed[] = {
        {VK_SPACE, u' ', u' '},     {VK_RETURN, u'\r', u'\r'},  {VK_TAB, u'\t', u'\t'},      {VK_BACK, u'\b', u'\b'},
        {VK_ESCAPE, 0x1B, 0x1B},    {VK_MULTIPLY, u'*', u'*'},  {VK_ADD, u'+', u'+'},        {VK_SUBTRACT, u'-', u'-'},
        {VK_DECIMAL, u'.', u'.'},   {VK_DIVIDE, u'/', u'/'},    {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'},
        {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
        {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},     {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},
        {VK_OEM_7, u'\'', u'"'},
    };
    for (const Typed& t : typed)
        if (t.key == key) return std::u16string(1, shift ? t.shifted : t.plain);
    return {};
}

bool NullDriver::keepDisplayOn(bool on) {
    record(std::string("keepDisplayOn ") + (on ? "1" : "0"));
    std::lock_guard guard(lock_);
    // The request is recorded even when it is refused.
    return !keepDisplayOnRefused_;
}

void NullDriver::queueSizing(HWND window, WPARAM edge, const RECT& proposed) {
    {
        std::lock_guard guard(lock_);
        sizings_.push_back({window, edge, proposed});
    }
    wakeEvents();
}

// Takes everything queued in one step and delivers it unlocked: input first, then sizings, then
// the clipboard report. Handlers may queue more, which waits for the next pump. Holding the lock
// would block clipboardChangedElsewhere, which asks the driver for its text again.
void NullDriver::pumpEvents() {
    std::deque<MSG> input;
    std::deque<Sizing> sizings;
    bool clipboardChanged;
    {
        std::lock_guard guard(lock_);
        input.swap(input_);
        sizings.swap(sizings_);
        // Several clipboard changes before one pump make a single report.
        clipboardChanged = std::exchange(clipboardReportWaiting_, false);
    }
    for (const MSG& m : input) queueInputMessage(m);
    for (const Sizing& s : sizings) userSizedWindow(s.window, s.edge, s.proposed);
    if (clipboardChanged) clipboardChangedElsewhere();
}

void NullDriver::waitEvents() {
    std::unique_lock guard(lock_);
    // The flag keeps a wake that came before the wait began. Queued input is left in place, so
    // waiting again returns at once until pumpEvents has taken it.
    wakeup_.wait(guard, [this] { return woken_ || !input_.empty() || !sizings_.empty(); });
    woken_ = false;
}

void NullDriver::present(HWND window, const std::vector<RECT>& rects) {
    std::string line = "present " + handleText(window);
    // Two rectangles for window 7 read "present 7 0 0 10 10, 20 0 30 10".
    for (std::size_t i = 0; i < rects.size(); ++i) line += (i ? ", " : " ") + rectText(rects[i]);
    record(line);
}

void NullDriver::windowActivated(HWND window) {
    record("activate " + handleText(window));
}

void NullDriver::flashWindow(HWND window, DWORD flags, UINT count, DWORD timeout) {
    record("flash " + handleText(window) + " " + std::to_string(flags) + " " + std::to_string(count) + " " +
           std::to_string(timeout));
}

void NullDriver::imeCompositionWindow(HWND window, POINT position) {
    record("imeWindow " + handleText(window) + " " + std::to_string(position.x) + " " + std::to_string(position.y));
}

void NullDriver::imeCompositionFont(HWND window, const LOGFONTW& font) {
    std::string face;
    for (const char16_t* c = font.lfFaceName; *c && c < font.lfFaceName + LF_FACESIZE; ++c)
        face += *c < 0x80 ? static_cast<char>(*c) : '?';
    record("imeFont " + handleText(window) + " " + std::to_string(font.lfHeight) + " " + face);
}

void NullDriver::wakeEvents() {
    {
        std::lock_guard guard(lock_);
        // Set under the lock, so a waiter cannot miss it between testing the condition and going
        // to sleep.
        woken_ = true;
    }
    wakeup_.notify_all();
}

void NullDriver::setForeignClipboardText(std::optional<std::u16string> text) {
    {
        std::lock_guard guard(lock_);
        clipboardText_ = std::move(text);
        // With reports off the change is still stored and the waiter woken, but the pump says
        // nothing; the clipboard then notices only by comparing texts.
        clipboardReportWaiting_ = clipboardReports_;
    }
    wakeEvents();
}

std::optional<std::u16string> NullDriver::systemClipboardText() const {
    std::lock_guard guard(lock_);
    return clipboardText_;
}

void NullDriver::setClipboardReports(bool on) {
    std::lock_guard guard(lock_);
    clipboardReports_ = on;
}

// While set, OpenClipboard fails with ERROR_ACCESS_DENIED, unless the caller already has it open
// for the same window.
void NullDriver::setClipboardHeldElsewhere(bool held) {
    std::lock_guard guard(lock_);
    clipboardHeld_ = held;
}

// Reports come back on, their starting point for the next use; the recorded calls stay.
void NullDriver::resetClipboard() {
    std::lock_guard guard(lock_);
    clipboardText_.reset();
    clipboardReports_ = true;
    clipboardReportWaiting_ = false;
    clipboardHeld_ = false;
}

// Queues no report, as the text comes from our own side. CloseClipboard calls this holding the
// clipboard's lock, so calling back into the clipboard from here would block.
void NullDriver::setClipboardText(const std::u16string& text) {
    record("clipboardText " + std::to_string(text.size()));
    std::lock_guard guard(lock_);
    clipboardText_ = text;
}

std::optional<std::u16string> NullDriver::clipboardText() {
    std::lock_guard guard(lock_);
    return clipboardText_;
}

bool NullDriver::clipboardHeldElsewhere() {
    std::lock_guard guard(lock_);
    return clipboardHeld_;
}

} // namespace host
