#pragma once
// Where the display tests show their windows: the X server of DISPLAY, or an Xvfb of the tests'
// own with openbox managing it (started when tests run, not when they are only listed). With the
// SDL driver asked for, the window system shows its windows through it from the start of the
// tests to their end. Without a display the driver does not start and the tests fail; none skips.
#include <gtest/gtest.h>

#include "tests/support/xvfb_server.h"

namespace zt::test {

class DisplayEnvironment : public ::testing::Environment {
public:
    // The screen is the one of the Xvfb it starts.
    explicit DisplayEnvironment(bool sdlDriver, XvfbScreen screen = {})
        : sdlDriver_(sdlDriver)
        , server_(screen) {}
    void SetUp() override;
    void TearDown() override;

private:
    bool sdlDriver_;
    XvfbServer server_;
};

} // namespace zt::test
