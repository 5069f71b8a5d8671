#pragma once
// Resources compiled into the program (CMake zt_embed), looked up in the shape of the Win32
// resource API. A name or type is a text or, as MAKEINTRESOURCE gives it, a small integer in
// the pointer; texts compare ignoring ASCII letter case.
#include <cstddef>
#include <cstdint>

#include "host/kernel/file_system.h"

namespace host {

constexpr uint16_t RT_RCDATA = 10;
constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

inline const char16_t* MAKEINTRESOURCEW(uint16_t id) {
    return reinterpret_cast<const char16_t*>(static_cast<uintptr_t>(id));
}
inline bool IS_INTRESOURCE(const char16_t* nameOrId) {
    return reinterpret_cast<uintptr_t>(nameOrId) >> 16 == 0;
}

// One embedded file, as the generated registry of a program lists it.
struct EmbeddedResource {
    const char16_t* name;
    // An integer type, or 0 with typeName set.
    uint16_t typeId;
    const char16_t* typeName;
    const unsigned char* data;
    const std::size_t* size;
};

// The program's table, made by the registry that zt_embed generates; a program without
// embedded files has an empty one.
const EmbeddedResource* embeddedResources(std::size_t& count);

using HRSRC = const EmbeddedResource*;
using HGLOBAL = const void*;

// Only the null module (the executable) holds resources. Null with
// ERROR_RESOURCE_NAME_NOT_FOUND when there is no such resource.
HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
uint32_t SizeofResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);

} // namespace host
