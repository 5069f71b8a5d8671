#pragma once
// A window backend for the native-window tests: every change is taken or refused as the test
// says, every call is logged, and the test reports events for it as a platform backend would.
// Its teardown notes in windowTeardownLog whether the window's properties had gone first.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/signals.h"
#include "platform/windows/native_window.h"
#include "platform/windows/window_backend.h"

namespace zt::test {

// Shared by the fake backends, the logging properties and the logging signal handlers.
inline std::vector<std::string> windowTeardownLog;

class FakeWindowBackend : public WindowBackend {
public:
    // The first outer rectangle every fake backend reports.
    static constexpr Rect firstBounds{0, 0, 80, 40};

    static void setup(NativeWindow* window) { WindowBackend::create<FakeWindowBackend>(window); }

    explicit FakeWindowBackend(NativeWindow* owner)
        : WindowBackend(owner) {}

    // Whether the setters take their changes.
    bool takes = false;
    // Whether a native window exists, and its handle.
    bool window = false;
    host::HWND handle = 0;
    std::vector<std::string> calls;
    WindowBackend* modalOwner = nullptr;

    void initialBounds(Rect& out) override { out = firstBounds; }
    bool setBounds(const Rect&) override { return log("setBounds"); }
    bool setTitle(const String&) override { return log("setTitle"); }
    bool setCursor(int32_t) override { return log("setCursor"); }
    bool setVisible(bool) override { return log("setVisible"); }
    bool setStandalone(bool) override { return log("setStandalone"); }
    bool setTopmost(bool) override { return log("setTopmost"); }
    bool setPlacementState(int32_t) override { return log("setPlacementState"); }
    bool setWindowType(int32_t) override { return log("setWindowType"); }
    bool setOptions(int32_t) override { return log("setOptions"); }
    bool setLayeredImage(Image*, int32_t, bool) override { return log("setLayeredImage"); }
    void flash() override { log("flash"); }
    void activate() override { log("activate"); }
    void handleCloseRequest() override { log("handleCloseRequest"); }
    void runModal(WindowBackend* ownerBackend) override {
        log("runModal");
        modalOwner = ownerBackend;
    }
    void showWithoutActivation(NativeWindow* anchor) override {
        log("showWithoutActivation");
        WindowBackend::showWithoutActivation(anchor);
    }
    bool hasWindow() override { return window; }
    host::HWND windowHandle() override { return window ? handle : 0; }
    void recreate() override { log("recreate"); }

protected:
    void teardown() override {
        windowTeardownLog.push_back(owner()->properties() ? "backend, properties still there" : "backend");
        WindowBackend::teardown();
    }

private:
    bool log(const char* call) {
        calls.emplace_back(call);
        return takes;
    }
};

inline FakeWindowBackend* fakeBackend(NativeWindow* window) {
    return static_cast<FakeWindowBackend*>(window->backend());
}

// Connected to signal ids, it logs the ids it receives in order.
class SignalLog : public SignalHandler {
public:
    std::vector<int32_t> ids;
    // Logs each id into windowTeardownLog as well, with this text.
    std::string teardownText;

    void onSignal(RefCountedObject*, int32_t tag, void*) override {
        ids.push_back(tag);
        if (!teardownText.empty()) windowTeardownLog.push_back(teardownText);
    }
};

// The window-event signals (1 to 14) and the destroying one.
inline void connectEventSignals(NativeWindow* window, SignalLog* log) {
    for (int32_t id = 0; id <= 14; ++id) window->signals()->connect(id, log);
}

} // namespace zt::test
