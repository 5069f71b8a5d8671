#pragma once
// An X server of the tests' own for programs whose tests need a display: Xvfb with 24 bits and
// the screen the program asks for (1920 x 1080 at 96 DPI unless it asks), on a display number of
// its own (so parallel programs never collide), started only when no DISPLAY is set, with a small
// window manager in it when asked (openbox, so that frames, minimising, maximising and focus
// behave as on a desktop); both are stopped by their process ids, and end with the process that
// started them if it dies first. Neither writes to our output.
namespace zt::test {

struct XvfbScreen {
    int width = 1920;
    int height = 1080;
    int dpi = 96;
};

class XvfbServer {
public:
    explicit XvfbServer(XvfbScreen screen = {})
        : screen_(screen) {}
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and points DISPLAY at it when DISPLAY is unset; false when one was needed
    // and could not be started.
    bool startUnlessDisplaySet();
    // Starts openbox in the server it started; false when it could not be started. The caller
    // waits until it manages the screen.
    bool startWindowManager();
    // Stops the window manager and the server it started and gives DISPLAY up.
    void stop();

private:
    // Starts a server on that display number; false when it is taken.
    bool startOn(int number);

    XvfbScreen screen_;
    int pid_ = -1;
    int windowManagerPid_ = -1;
};

} // namespace zt::test
