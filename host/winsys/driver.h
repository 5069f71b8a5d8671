#pragma once
// What lies beneath the window system: the display that shows windows and produces input. The
// core tells the driver what changed and asks it for input; the null driver shows nothing,
// records what it was told and plays input a test scripted, so everything runs without a display.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/winsys/types.h"

namespace host {

class Driver {
public:
    virtual ~Driver() = default;
    virtual void windowCreated(HWND window) = 0;
    virtual void windowDestroyed(HWND window) = 0;
    // The window's screen rectangle or visibility changed.
    virtual void windowChanged(HWND window, const RECT& screenRect, bool visible) = 0;
    virtual void windowTextChanged(HWND window, const std::u16string& text) = 0;
    virtual int32_t messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) = 0;
    // The area a maximised window fills.
    virtual RECT workArea() = 0;
    // Hands the input that arrived to the window system (queueInputMessage); on the driver's thread.
    virtual void pumpEvents() = 0;
    // Blocks the driver's thread until input may have arrived or wakeEvents was called; a wake
    // that came before the wait ends the next wait at once.
    virtual void waitEvents() = 0;
    // Any thread.
    virtual void wakeEvents() = 0;
};

class NullDriver : public Driver {
public:
    // Every call the core made, one line each ("create 3", "changed 3 0 0 100 50 visible").
    std::vector<std::string> calls() const;
    void clearCalls();
    // Input played by the next pumpEvents, in order; it wakes a waiting driver thread.
    void queueInput(const MSG& message);
    void setMessageBoxAnswer(int32_t answer);

    void windowCreated(HWND window) override;
    void windowDestroyed(HWND window) override;
    void windowChanged(HWND window, const RECT& screenRect, bool visible) override;
    void windowTextChanged(HWND window, const std::u16string& text) override;
    int32_t messageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT flags) override;
    RECT workArea() override;
    void pumpEvents() override;
    void waitEvents() override;
    void wakeEvents() override;

private:
    void record(std::string line);

    mutable std::mutex lock_;
    std::condition_variable wakeup_;
    bool woken_ = false;
    std::vector<std::string> calls_;
    std::deque<MSG> input_;
    int32_t messageBoxAnswer_ = IDOK;
};

// The driver in use; a null driver serving the first thread that asks when none was set.
Driver& driver();
// Installs a driver; the calling thread becomes the driver's thread, the one that waits in it.
// Returns the previous driver.
std::unique_ptr<Driver> setDriver(std::unique_ptr<Driver> driver);
// Makes the calling thread the one whose waits go through the driver: the message loop's.
void useDriverOnThisThread();
DWORD driverThread();

} // namespace host
