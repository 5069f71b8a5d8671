#pragma once
// The base of every COM-shaped interface of the platform layer (the shell's objects, the Direct3D
// substitute's): the three IUnknown operations first, counted as COM counts them.
#include <cstdint>

#include "host/kernel/guid.h"
#include "host/winsys/types.h"

namespace host {

using ULONG = uint32_t;
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);

constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Both answer the new count.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

} // namespace host
