#pragma once
// What the font fallback tests share: the box font's characters, and a fixture that shows every
// library entry again and probes DirectWrite anew after each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/fallback/font_coverage.h"
#include "host/winsys/libraries.h"

namespace zt::test {

// The box font's character map (tests/fixtures/fonts/make_test_fonts.py), in order.
inline const std::vector<uint32_t> boxCharacters{0x20, 0x31, 0x32,  0x48,  0x4A,  0x4C,  0x52,   0x66,
                                                 0x67, 0x69, 0x301, 0x5D0, 0x5D1, 0x5D2, 0x1D400};

} // namespace zt::test

namespace zt {

class FallbackTest : public ::testing::Test {
protected:
    // Looks the entry points up again, as a program started on a system as it is now would.
    static void reloadEntryPoints() {
        freeGdiTextExtensions();
        loadGdiTextExtensions();
        forgetDirectWriteProbe();
    }
    void TearDown() override {
        host::showAllLibraries();
        reloadEntryPoints();
    }
};

} // namespace zt
