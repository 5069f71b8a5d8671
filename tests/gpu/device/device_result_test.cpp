/*
 * Runs a table of result codes through the classifier and compares, for each code, the class, the
 * lost mark and the log output.
 */
#include "gpu/device/device_result.h"

#include <gtest/gtest.h>

#include "host/d3d9/types.h"
#include "tests/support/log_recorder.h"

namespace zt {
namespace {

using namespace host;

TEST(DeviceResult, ClassifiesEveryCodeMarksLostDevicesAndLogsFailures) {
    // The class does not follow from the sign of the code: 1 is not negative and yet counts as
    // failed, while the two present codes count as ok. A lost and a hung device set the mark to 2,
    // but one that is merely not reset fails without a mark.
    const struct {
        HRESULT result;
        DeviceResultClass resultClass;
        uint8_t lostMark;
        // The line holds the code as signed decimal and as hexadecimal: 0x8876086C read as a
        // signed 32-bit number is -2005530516.
        const char* logLine; // null: no line
    } cases[] = {
        {S_OK, DeviceResultClass::ok, 0, nullptr},
        {S_PRESENT_MODE_CHANGED, DeviceResultClass::ok, 0, nullptr},
        {S_PRESENT_OCCLUDED, DeviceResultClass::ok, 0, nullptr},
        {E_NOTIMPL, DeviceResultClass::rejected, 0, "-2147467263 (0x80004001)"},
        {D3DERR_INVALIDCALL, DeviceResultClass::rejected, 0, "-2005530516 (0x8876086C)"},
        {D3DERR_OUTOFVIDEOMEMORY, DeviceResultClass::outOfVideoMemory, 0, "-2005532292 (0x8876017C)"},
        {D3DERR_DEVICELOST, DeviceResultClass::failed, 2, "-2005530520 (0x88760868)"},
        {D3DERR_DEVICEHUNG, DeviceResultClass::failed, 2, "-2005530508 (0x88760874)"},
        {D3DERR_DEVICENOTRESET, DeviceResultClass::failed, 0, "-2005530519 (0x88760869)"},
        {D3DERR_NOTAVAILABLE, DeviceResultClass::failed, 0, "-2005530518 (0x8876086A)"},
        {1, DeviceResultClass::failed, 0, "1 (0x00000001)"},
    };
    for (const auto& c : cases) {
        // A new recorder for each code, so that the line count belongs to this code alone.
        test::LogRecorder log;
        uint8_t lostMark = 7; // any earlier mark is cleared first
        EXPECT_EQ(classifyDeviceResult(c.result, lostMark), c.resultClass) << c.result;
        EXPECT_EQ(lostMark, c.lostMark) << c.result;
        const std::vector<std::string> lines = log.take();
        if (c.logLine) {
            ASSERT_EQ(lines.size(), 1u) << c.result;
            EXPECT_NE(lines[0].find(c.logLine), std::string::npos) << c.result;
        } else {
            EXPECT_TRUE(lines.empty()) << c.result;
        }
    }
}

} // namespace
} // namespace zt
