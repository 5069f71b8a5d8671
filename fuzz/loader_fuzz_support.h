#pragma once
// What every picture fuzz target shares: the modules started once, the input as a stream, and
// the size past which legal pictures are skipped because each would take a gigabyte.
#include <cstddef>
#include <cstdint>

#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"
#include "imaging/modules.h"

namespace zt::fuzz {

inline constexpr int64_t maxFuzzPixels = int64_t(1) << 22;

inline void startImagingModules() {
    ModuleRegistry::global().add(foundationModules());
    ModuleRegistry::global().add(imagingModules());
    ModuleRegistry::global().startAll();
}

// The input in a memory stream positioned at its start.
inline Ref<MemoryStream> streamOf(const uint8_t* data, size_t size) {
    Ref<MemoryStream> stream = MemoryStream::create();
    if (size > 0) stream->writeFrom(data, static_cast<int32_t>(size) - 1, static_cast<int32_t>(size));
    stream->seek(0);
    return stream;
}

} // namespace zt::fuzz
