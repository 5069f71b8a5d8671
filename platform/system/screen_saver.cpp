#include "platform/system/screen_saver.h"

#include "host/winsys/system_metrics.h"

namespace zt {

bool screenSaverRunning = false;

namespace {

void tellScreenSaverRunning(bool running) {
    host::SystemParametersInfoW(host::SPI_SETSCREENSAVERRUNNING, running ? 1 : 0, nullptr, 0);
}

} // namespace

void clearScreenSaverRunning() {
    if (!screenSaverRunning) return;
    // Ending the process must go on whatever the system makes of this.
    try {
        tellScreenSaverRunning(false);
    } catch (...) {
    }
    screenSaverRunning = false;
}

bool ScreenSaverRunStatePolicy::beginRun() {
    // The system's answer does not matter: the flag follows the request.
    if (!screenSaverRunning) tellScreenSaverRunning(true);
    screenSaverRunning = true;
    return screenSaverRunning;
}

bool ScreenSaverRunStatePolicy::endRun() {
    const bool wasRunning = screenSaverRunning;
    clearScreenSaverRunning();
    return wasRunning;
}

bool ScreenSaverRunStatePolicy::isRunBlocked() {
    return screenSaverRunning || isInstanceMutexHeldElsewhere();
}

void startScreenSaverModule() {
    setRunStatePolicy(new ScreenSaverRunStatePolicy);
}

void stopScreenSaverModule() {
    clearScreenSaverRunning();
}

} // namespace zt
