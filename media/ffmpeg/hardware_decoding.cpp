/*
 * Keeps one FFmpeg hardware device behind a user count. Setup adds the module's own count and
 * creates the device, and decoders add and drop theirs; whichever drop brings the count to zero
 * frees the device, even if that is a decoder outliving the module's release. The format found
 * during setup is what selectHardwarePixelFormat later looks for in a decoder's offers.
 */
#include "media/ffmpeg/hardware_decoding.h"

#include <utility>

#include "foundation/logging/logging.h"
#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/ffmpeg_text_helpers.h"
#include "media/ffmpeg/media_availability.h"
#include "media/media_texts.h"

namespace zt {

HardwareDecoding hardwareDecoding;

void setupHardwareDecoding() {
    HardwareDecoding& h = hardwareDecoding;
    if (!isMediaAvailable() || h.setUpDone) return;
    h.setUpDone = true;
    // The module's count is added even when the device already exists or its creation fails below,
    // since releaseHardwareDecoding gives it back in either case. With two decoders counted and a
    // device present, the count becomes 3 and that device is kept.
    if (h.users.fetch_add(1) + 1 > 1 && h.deviceRef) return;
    h.deviceName = utf8ToUtf16(mediaTexts::hardwareDeviceName);
    h.deviceType = ffmpegEntryTable.av_hwdevice_find_type_by_name(mediaTexts::hardwareDeviceName);
    h.pixelFormat = hwPixelFormatForDevice(h.deviceType);
    int result = ffmpegEntryTable.av_hwdevice_ctx_create(&h.deviceRef, h.deviceType, nullptr, nullptr, 0);
    if (result < 0) currentLogger()->log(mediaTexts::logDeviceFailed + ffmpegErrorText(h.deviceName, result));
    // A device may have been created and still be useless without a known frame format. The result
    // is forced negative so that ready stays false, while the reference is held until the last
    // user goes.
    if (h.pixelFormat == AV_PIX_FMT_NONE) {
        currentLogger()->log(mediaTexts::logNoDeviceFormat + h.deviceName + mediaTexts::logNoDeviceFormatEnd);
        result = -1;
    }
    h.ready = result >= 0;
}

void releaseHardwareDecoding() {
    // Clearing the flag in the same step makes a second call do nothing, so the module's count is
    // given back once per setup.
    if (!std::exchange(hardwareDecoding.setUpDone, false)) return;
    dropHardwareUser();
}

void addHardwareUser() {
    hardwareDecoding.users.fetch_add(1);
}

void dropHardwareUser() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last user.
    if (hardwareDecoding.users.fetch_sub(1) == 1) freeHardwareDevice();
}

void freeHardwareDevice() {
    HardwareDecoding& h = hardwareDecoding;
    if (h.deviceRef) ffmpegEntryTable.av_buffer_unref(&h.deviceRef);
    h.deviceRef = nullptr;
    h.ready = false;
}

AVPixelFormat hwPixelFormatForDevice(AVHWDeviceType type) {
    switch (type) {
    case AV_HWDEVICE_TYPE_CUDA:
        return AV_PIX_FMT_CUDA;
    case AV_HWDEVICE_TYPE_DXVA2:
        return AV_PIX_FMT_DXVA2_VLD;
    case AV_HWDEVICE_TYPE_VIDEOTOOLBOX:
        return AV_PIX_FMT_VIDEOTOOLBOX;
    case AV_HWDEVICE_TYPE_D3D11VA:
        return AV_PIX_FMT_D3D11;
    case AV_HWDEVICE_TYPE_VAAPI:
        return AV_PIX_FMT_VAAPI;
    default:
        return AV_PIX_FMT_NONE;
    }
}

AVPixelFormat selectHardwarePixelFormat(AVCodecContext*, const AVPixelFormat* offered) {
    // The offered list ends with AV_PIX_FMT_NONE, so an unset device format can never match.
    for (const AVPixelFormat* format = offered; format && *format != AV_PIX_FMT_NONE; ++format)
        if (*format == hardwareDecoding.pixelFormat) return *format;
    // FFmpeg calls this from C: a failed log line must not unwind through it.
    try {
        currentLogger()->log(mediaTexts::logFormatNotOffered);
    } catch (...) {
    }
    return AV_PIX_FMT_NONE;
}

} // namespace zt
