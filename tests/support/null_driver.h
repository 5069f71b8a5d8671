#pragma once
// The null driver the tests run on, and a guard that puts back the display facts a test changed.
#include <vector>

#include "host/winsys/driver.h"

namespace zt::test {

inline host::NullDriver& nullDriver() {
    return dynamic_cast<host::NullDriver&>(host::driver());
}

class ScopedDisplayFacts {
public:
    ScopedDisplayFacts()
        : displays_(nullDriver().displays())
        , frame_(nullDriver().frameMetrics())
        , cursor_(nullDriver().cursorPos()) {}
    ~ScopedDisplayFacts() {
        host::NullDriver& d = nullDriver();
        d.setDisplays(displays_);
        d.setFrameMetrics(frame_);
        d.setCursorPos(cursor_);
        d.setKeepDisplayOnRefused(false);
    }
    ScopedDisplayFacts(const ScopedDisplayFacts&) = delete;
    ScopedDisplayFacts& operator=(const ScopedDisplayFacts&) = delete;

private:
    std::vector<host::DisplayInfo> displays_;
    host::FrameMetrics frame_;
    host::POINT cursor_;
};

} // namespace zt::test
