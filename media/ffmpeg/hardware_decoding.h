#pragma once
// The one hardware decoding device that every video decoder shares, its user count, and the
// callback that makes a decoder choose the device's frame format.
#include <atomic>
#include <cstdint>

#include "foundation/core/types.h"
#include "media/ffmpeg/ffmpeg_headers.h"

namespace zt {

struct HardwareDecoding {
    // True from the first set-up until module end.
    bool setUpDone = false;
    // One for the module while setUpDone holds, one for every live video decoder.
    std::atomic<int32_t> users{0};
    String deviceName;
    AVHWDeviceType deviceType = AV_HWDEVICE_TYPE_NONE;
    // AV_PIX_FMT_NONE when the device type has no known frame format.
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVBufferRef* deviceRef = nullptr;
    // The device exists and its frame format is known.
    bool ready = false;
};
extern HardwareDecoding hardwareDecoding;

// Creates the shared device once (while FFmpeg is available); failures are logged and leave
// it not ready, so that decoders decode in software.
void setupHardwareDecoding();
// Module end: gives back the module's count.
void releaseHardwareDecoding();
// A video decoder comes and goes; the last user to go frees the device.
void addHardwareUser();
void dropHardwareUser();
// Releases the device reference when there is one.
void freeHardwareDevice();

// The frame format a device type's frames come in: CUDA, DXVA2, VideoToolbox, D3D11VA and
// VAAPI are known; AV_PIX_FMT_NONE for the others.
AVPixelFormat hwPixelFormatForDevice(AVHWDeviceType type);
// A decoder's format choice: the device's format when offered, else AV_PIX_FMT_NONE (logged),
// which makes the decoder fail and its owner fall back to software.
AVPixelFormat selectHardwarePixelFormat(AVCodecContext* context, const AVPixelFormat* offered);

} // namespace zt
