#pragma once
// The COM GUID record, for the services whose calls name a class, an interface or a device by one.
#include <cstdint>

namespace host {

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    bool operator==(const GUID&) const = default;
};
static_assert(sizeof(GUID) == 16);

constexpr GUID GUID_NULL{};

} // namespace host
