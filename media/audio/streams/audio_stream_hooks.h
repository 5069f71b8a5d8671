#pragma once
// The audio stream operations as a table of plain functions, for the external decoder libraries:
// a library is given the table's address and the program's stream as an opaque handle, which it
// only hands back. Each entry calls the AudioStreamManager. Nothing may unwind into a library,
// so every entry catches every exception and answers -1; a broken contract met there is kept
// and raised again by raiseAudioStreamHookFault once the library has returned.
#include <cstdint>

namespace zt {

struct AudioStreamHooks {
    // Bytes read (a 32-bit count widened).
    int64_t (*read)(void* stream, void* buffer, uint32_t count);
    int64_t (*tell)(void* stream);
    // Origin 0 from the start, 1 from the position, 2 back from the end (size - offset): the
    // libraries are written against this, so it is unlike the C library's SEEK_END. Answers the
    // new position.
    int64_t (*seek)(void* stream, int32_t offset, int32_t origin);
    int64_t (*size)(void* stream);
    // As read; a count above maxHookReadCount is a broken contract.
    int64_t (*read64)(void* stream, void* buffer, int64_t count);
    int64_t (*tell64)(void* stream);
    int64_t (*seek64)(void* stream, int64_t offset, int32_t origin);
    int64_t (*size64)(void* stream);
};

inline constexpr int64_t maxHookReadCount = 0x6400000;

// The table the libraries are given; filled by the audio stream module's start.
extern AudioStreamHooks audioStreamHooks;
void installAudioStreamHooks();

// Raises the broken contract that an entry met on this thread, if any, and forgets it.
void raiseAudioStreamHookFault();

} // namespace zt
