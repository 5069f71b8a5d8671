#pragma once
// The thin zlib binding the compression streams and the PNG codec share: forwarders to zlib's
// inflate functions, the allocation callbacks every stream record uses, the version text zlib's
// initialisation expects and the result check that turns a zlib error into ZlibStreamError.
// Only code that drives zlib itself includes this (and links zlib).
#include <zlib.h>

#include "foundation/streams/compression_stream.h"

namespace zt {

// The stream record behind the compression streams.
struct ZlibRecord {
    z_stream stream{};
};

// Forwarders to zlib's inflate functions; each returns zlib's result.
int callInflateInit(z_streamp stream, const char* version, int recordSize);
int callInflateInit2(z_streamp stream, int windowBits, const char* version, int recordSize);
int callInflateBackInit(z_streamp stream, int windowBits, unsigned char* window, const char* version, int recordSize);
int callInflateBack(z_streamp stream, in_func input, void* inputContext, out_func output, void* outputContext);
int callInflateBackEnd(z_streamp stream);
int callInflate(z_streamp stream, int flush);
int callInflateEnd(z_streamp stream);
int callInflateReset(z_streamp stream);

// zlib's allocation callbacks, on the program's heap; every stream record made here uses them.
void* zlibAlloc(void* opaque, unsigned items, unsigned size);
void zlibFree(void* opaque, void* address);
// The zlib version the program is built for, as zlib's initialisation functions expect it.
const char* zlibVersionText();
// Raises ZlibStreamError with zlib's own text for a negative code; returns other codes unchanged.
int checkZlibResult(int code);

} // namespace zt
