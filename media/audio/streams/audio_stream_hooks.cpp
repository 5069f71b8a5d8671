/*
 * Lets code that knows only plain function pointers use the audio stream manager. Each entry sends
 * its handle and a small lambda through one guard, which finds the manager, turns the handle back
 * into a stream and converts exceptions to -1. A failed assertion is also parked in a thread-local
 * slot, so whoever called the library must collect it on the same thread.
 */
#include "media/audio/streams/audio_stream_hooks.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/streams/stream.h"
#include "media/audio/streams/audio_stream_manager.h"

namespace zt {

AudioStreamHooks audioStreamHooks{};

namespace {

thread_local std::exception_ptr pendingFault;

constexpr int64_t failed = -1;

// Runs the manager call on the stream; any exception answers -1, and our own broken contract
// is kept for the library's caller.
template <typename Call> int64_t guarded(void* handle, Call call) {
    try {
        ZT_ASSERT(handle != nullptr, "audio stream hook called without a stream");
        return call(audioStreamManager(), *static_cast<Stream*>(handle));
    } catch (const AssertionFailure&) {
        // A later failure on the same thread replaces an uncollected one, so only the last is
        // raised.
        pendingFault = std::current_exception();
    } catch (...) {
    }
    return failed;
}

int64_t readCounted(void* stream, void* buffer, int64_t count) {
    return guarded(stream, [&](AudioStreamManager& manager, Stream& s) -> int64_t {
        ZT_ASSERT(count >= 0 && count <= maxHookReadCount, "audio stream hook read count out of range");
        return manager.read(s, static_cast<uint8_t*>(buffer), static_cast<int32_t>(count));
    });
}

int64_t read32(void* stream, void* buffer, uint32_t count) {
    // A read may deliver fewer bytes than asked: a count beyond a transfer's range asks for less.
    return guarded(stream, [&](AudioStreamManager& manager, Stream& s) -> int64_t {
        // Without the clamp, 0xFFFFFFFF would become -1 in the cast, and the manager's read
        // answers 0 for that, as at the end of the data.
        const auto n = static_cast<int32_t>(std::min<uint32_t>(count, std::numeric_limits<int32_t>::max()));
        return manager.read(s, static_cast<uint8_t*>(buffer), n);
    });
}

int64_t tell(void* stream) {
    return guarded(stream, [](AudioStreamManager& manager, Stream& s) { return manager.tell(s); });
}

int64_t seek(void* stream, int64_t offset, int32_t origin) {
    return guarded(stream, [&](AudioStreamManager& manager, Stream& s) { return manager.seek(s, offset, origin); });
}

int64_t seek32(void* stream, int32_t offset, int32_t origin) {
    return seek(stream, offset, origin);
}

int64_t size(void* stream) {
    return guarded(stream, [](AudioStreamManager& manager, Stream& s) { return manager.size(s); });
}

} // namespace

void installAudioStreamHooks() {
    // The order must match the struct's members: the four 32-bit entries first, then the 64-bit
    // ones; tell and size serve both.
    audioStreamHooks = {read32, tell, seek32, size, readCounted, tell, seek, size};
}

void raiseAudioStreamHookFault() {
    // The slot is emptied before the throw, so one fault is raised once.
    if (pendingFault) std::rethrow_exception(std::exchange(pendingFault, nullptr));
}

} // namespace zt
