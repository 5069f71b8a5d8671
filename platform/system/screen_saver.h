#pragma once
// The screen-saver-running flag: set when the player runs a document as the screen saver, and
// always cleared again before the process ends, so the system's state is put back.
#include "foundation/core/process_services.h"

namespace zt {

// Whether this process told the system that a screen saver runs.
extern bool screenSaverRunning;

// Tells the system that no screen saver runs any more and clears the flag, when it is set; never
// raises. The main program calls it after the message loop, the module end again.
void clearScreenSaverRunning();

// The run-state policy of the player: a run is the screen saver running.
class ScreenSaverRunStatePolicy : public RunStatePolicy {
public:
    // Sets the flag (telling the system when it was clear); always true.
    bool beginRun() override;
    // The flag as it was; clears it.
    bool endRun() override;
    // While the screen saver runs here, or while another instance of the program runs.
    bool isRunBlocked() override;
};

// Module start installs the policy; module end clears the flag.
void startScreenSaverModule();
void stopScreenSaverModule();

} // namespace zt
