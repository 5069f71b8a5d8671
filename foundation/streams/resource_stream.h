#pragma once
// Resources embedded in the program, read as in-memory streams.
#include <cstdint>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

// A copy of one embedded resource; everything else is memory-stream behaviour, so it can also
// be written to and grown.
class ResourceStream : public MemoryStream {
public:
    static Ref<ResourceStream> create(const uint8_t* data, int32_t size);

private:
    ResourceStream() = default;
};

// The resource of that name and type (host::RT_RCDATA for raw data) at position 0; null when
// there is none or it is empty.
Ref<ResourceStream> openResourceStream(const String& name, uint16_t type);

} // namespace zt
