#include "host/winsys/driver.h"

#include "host/winsys/messages.h"

namespace host {

namespace {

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

} // namespace

Driver& driver() {
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (!s.driver) {
        s.driver = std::make_unique<NullDriver>();
        s.thread = GetCurrentThreadId();
    }
    return *s.driver;
}

std::unique_ptr<Driver> setDriver(std::unique_ptr<Driver> driver) {
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.thread = GetCurrentThreadId();
    std::swap(s.driver, driver);
    return driver;
}

void useDriverOnThisThread() {
    driver();
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.thread = GetCurrentThreadId();
}

DWORD driverThread() {
    driver();
    DriverSlot& s = slot();
    std::lock_guard guard(s.lock);
    return s.thread;
}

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
    record("destroy " + handleText(window));
}

void NullDriver::windowChanged(HWND window, const RECT& r, bool visible) {
    record("changed " + handleText(window) + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
           std::to_string(r.right) + " " + std::to_string(r.bottom) + (visible ? " visible" : " hidden"));
}

void NullDriver::windowTextChanged(HWND window, const std::u16string& text) {
    record("text " + handleText(window) + " " + std::to_string(text.size()));
}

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

bool NullDriver::keepDisplayOn(bool on) {
    record(std::string("keepDisplayOn ") + (on ? "1" : "0"));
    std::lock_guard guard(lock_);
    return !keepDisplayOnRefused_;
}

void NullDriver::pumpEvents() {
    std::deque<MSG> input;
    {
        std::lock_guard guard(lock_);
        input.swap(input_);
    }
    for (const MSG& m : input) queueInputMessage(m);
}

void NullDriver::waitEvents() {
    std::unique_lock guard(lock_);
    wakeup_.wait(guard, [this] { return woken_ || !input_.empty(); });
    woken_ = false;
}

void NullDriver::wakeEvents() {
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    wakeup_.notify_all();
}

} // namespace host
