/*
 * Tests the shared hardware device and its count of users without a GPU, by putting fake functions
 * into the entry table for finding, creating and releasing a device. Setting up creates the device
 * and counts as one user, and each decoder adds another; the device is released when the count
 * returns to zero. The remaining tests cover the choice of a pixel format from the decoder's offer
 * and the table from device type to format.
 */
#include "media/ffmpeg/hardware_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

// What the fake device entries were asked and answer. There is no GPU here: device creation
// and release go through these instead of FFmpeg's.
struct FakeDevice {
    AVHWDeviceType type = AV_HWDEVICE_TYPE_VAAPI;
    int createResult = 0;
    std::string askedName;
    int creations = 0;
    int releases = 0;
    // Only its address is used, as a device reference that is not null. There is no AVBufferRef
    // behind it, so nothing may read through that pointer.
    uint8_t reference = 0;
};
FakeDevice fake;

AVHWDeviceType fakeFindType(const char* name) {
    fake.askedName = name;
    return fake.type;
}
int fakeCreate(AVBufferRef** device, AVHWDeviceType, const char*, AVDictionary*, int) {
    // Failed attempts count too. A negative createResult gives a null device along with the error
    // code.
    ++fake.creations;
    *device = fake.createResult < 0 ? nullptr : reinterpret_cast<AVBufferRef*>(&fake.reference);
    return fake.createResult;
}
void fakeUnref(AVBufferRef** device) {
    ++fake.releases;
    *device = nullptr;
}

class HardwareDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(isMediaAvailable());
        // The fakes go in only after the availability check, because loading the libraries fills
        // the entry table and would overwrite them.
        fake = {};
        ffmpegEntryTable.av_hwdevice_find_type_by_name = fakeFindType;
        ffmpegEntryTable.av_hwdevice_ctx_create = fakeCreate;
        ffmpegEntryTable.av_buffer_unref = fakeUnref;
    }
    void TearDown() override {
        // Runs after every test, even one that never set up or has already released. The count
        // must then be exactly 0, so an extra release must not push it below zero.
        releaseHardwareDecoding();
        EXPECT_EQ(hardwareDecoding.users.load(), 0);
        EXPECT_EQ(hardwareDecoding.deviceRef, nullptr);
    }
    // As a member it exists before SetUp changes the table and until after TearDown, so the
    // release there still reaches the fakes.
    EntryTableScope entries;
};

TEST_F(HardwareDecodingTest, DecodersWithoutSetUpReleaseNothing) {
    EXPECT_EQ(hardwareDecoding.users.load(), 0);
    addHardwareUser();
    EXPECT_EQ(hardwareDecoding.users.load(), 1);
    // The count falls from 1 to 0 here with no device present, and that must not call
    // av_buffer_unref.
    dropHardwareUser();
    EXPECT_EQ(hardwareDecoding.users.load(), 0);
    EXPECT_EQ(fake.creations, 0);
    EXPECT_EQ(fake.releases, 0);
}

TEST_F(HardwareDecodingTest, AKnownDeviceIsReadyUntilItsLastUserGoes) {
    setupHardwareDecoding();
    EXPECT_EQ(fake.askedName, "vaapi");
    EXPECT_TRUE(hardwareDecoding.ready);
    EXPECT_EQ(hardwareDecoding.pixelFormat, AV_PIX_FMT_VAAPI);
    EXPECT_EQ(hardwareDecoding.users.load(), 1);

    // A second set-up changes nothing.
    setupHardwareDecoding();
    EXPECT_EQ(fake.creations, 1);

    // A decoder outlives the module's count: the device stays until the decoder goes.
    addHardwareUser();
    // The count goes from 1 after set-up to 2 with the decoder, back to 1 here, and to 0 at
    // dropHardwareUser, which is where the device is released.
    releaseHardwareDecoding();
    EXPECT_EQ(fake.releases, 0);
    EXPECT_TRUE(hardwareDecoding.ready);
    dropHardwareUser();
    EXPECT_EQ(fake.releases, 1);
    EXPECT_FALSE(hardwareDecoding.ready);
}

TEST_F(HardwareDecodingTest, ATypeOutsideTheTableIsNotReady) {
    // Creation succeeds for this type, but no frame format is known for it. The device exists
    // without being ready, so it still has to be released once.
    fake.type = AV_HWDEVICE_TYPE_DRM;
    LogRecorder log;
    setupHardwareDecoding();
    EXPECT_EQ(fake.creations, 1);
    EXPECT_NE(hardwareDecoding.deviceRef, nullptr);
    EXPECT_EQ(hardwareDecoding.pixelFormat, AV_PIX_FMT_NONE);
    EXPECT_FALSE(hardwareDecoding.ready);
    EXPECT_TRUE(log.logged(u"no frame format known for hardware device vaapi"));
    releaseHardwareDecoding();
    EXPECT_EQ(fake.releases, 1);
}

TEST_F(HardwareDecodingTest, AFailedCreationIsLoggedAndNotReady) {
    // The log text ends with FFmpeg's message for this code, behind the device name.
    fake.createResult = AVERROR(ENODEV);
    LogRecorder log;
    setupHardwareDecoding();
    EXPECT_FALSE(hardwareDecoding.ready);
    EXPECT_EQ(hardwareDecoding.deviceRef, nullptr);
    EXPECT_TRUE(log.logged(u"hardware device not created: vaapi: No such device"));
}

TEST_F(HardwareDecodingTest, TheDecoderGetsTheDeviceFormatOnlyWhenOffered) {
    setupHardwareDecoding();
    // The list of offered formats ends with AV_PIX_FMT_NONE, as in FFmpeg's get_format callback.
    // The device format is chosen though it is not first.
    const AVPixelFormat withDevice[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_VAAPI, AV_PIX_FMT_NONE};
    EXPECT_EQ(selectHardwarePixelFormat(nullptr, withDevice), AV_PIX_FMT_VAAPI);
    const AVPixelFormat withoutDevice[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_NONE};
    LogRecorder log;
    // Two software formats are on offer, yet neither is taken: the answer is AV_PIX_FMT_NONE
    // rather than a fall back to decoding without the device.
    EXPECT_EQ(selectHardwarePixelFormat(nullptr, withoutDevice), AV_PIX_FMT_NONE);
    EXPECT_TRUE(log.logged(u"the decoder offers no frame format of the hardware device"));
}

// Needs no fixture, since the mapping is called without any library loaded. VDPAU is a real device
// type that the table leaves out, so it answers like no device at all.
TEST(HwPixelFormatForDevice, TheTableOfKnownDevices) {
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_CUDA), AV_PIX_FMT_CUDA);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_DXVA2), AV_PIX_FMT_DXVA2_VLD);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_VIDEOTOOLBOX), AV_PIX_FMT_VIDEOTOOLBOX);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_D3D11VA), AV_PIX_FMT_D3D11);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_VAAPI), AV_PIX_FMT_VAAPI);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_VDPAU), AV_PIX_FMT_NONE);
    EXPECT_EQ(hwPixelFormatForDevice(AV_HWDEVICE_TYPE_NONE), AV_PIX_FMT_NONE);
}

} // namespace
} // namespace zt::test
