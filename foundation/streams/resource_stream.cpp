/*
 * Finds a resource of the program by name and numeric type, checks it and copies its bytes into a
 * memory stream, which then no longer depends on the resource data.
 */
#include "foundation/streams/resource_stream.h"

#include <cstring>
#include <limits>

#include "host/kernel/resources.h"

namespace zt {

Ref<ResourceStream> ResourceStream::create(const uint8_t* data, int32_t size) {
    auto stream = Ref<ResourceStream>::adopt(new ResourceStream);
    // Sizing comes first because it allocates the storage that memcpy fills.
    stream->setSize(size);
    std::memcpy(stream->mutableMemory(), data, static_cast<size_t>(size));
    return stream;
}

Ref<ResourceStream> openResourceStream(const String& name, uint16_t type) {
    host::HRSRC found = host::FindResourceW(0, name.c_str(), host::MAKEINTRESOURCEW(type));
    if (!found) return nullptr;
    host::HGLOBAL loaded = host::LoadResource(0, found);
    if (!loaded) return nullptr;
    uint32_t size = host::SizeofResource(0, found);
    const void* data = host::LockResource(loaded);
    // Stream sizes are int32_t, so a larger resource is refused before the narrowing cast.
    if (size == 0 || size > uint32_t(std::numeric_limits<int32_t>::max()) || !data) return nullptr;
    return ResourceStream::create(static_cast<const uint8_t*>(data), static_cast<int32_t>(size));
}

} // namespace zt
