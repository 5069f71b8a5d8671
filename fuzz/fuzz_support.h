#pragma once
// What every fuzz target shares: the foundation's modules started once and the input as a stream.
#include <cstddef>
#include <cstdint>

#include "foundation/core/modules.h"
#include "foundation/streams/stream.h"

namespace zt::fuzz {

inline void startFoundationModules() {
    ModuleRegistry::global().add(foundationModules());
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
