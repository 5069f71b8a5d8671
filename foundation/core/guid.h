#pragma once
// GUIDs: the 16-byte identifier of interfaces and of the single-instance names, made at random
// and written as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#include <cstdint>

#include "foundation/core/types.h"

namespace zt {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    bool operator==(const Guid&) const = default;
};

bool guidsEqual(const Guid& a, const Guid& b);
// A new random GUID (version 4); never fails.
void createGuid(Guid& guid);
// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, 38 characters.
String guidToString(const Guid& guid);
bool stringToGuid(const String& text, Guid& guid);

} // namespace zt
