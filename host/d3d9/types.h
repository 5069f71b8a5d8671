/*
 * Gives the layer and its callers a shared vocabulary of plain integers and simple records. The
 * enumerated types are aliases of DWORD, so the compiler does not catch a format passed where a
 * pool belongs. Names with single-bit values are combined with or, while the other groups are
 * choices of one value. The records have no default values: a local one holds garbage until it is
 * initialised, for instance with {}.
 */
#pragma once
// Direct3D 9's value types, numbers and records under the names and values its documentation
// gives them, so that code written against Direct3D 9Ex reads the same here. Only what this
// program calls is here; the records carry the fields that it or this layer reads.
#include <cstdint>

#include "host/winsys/types.h"

namespace host {

using ULONG = uint32_t;
using INT = int32_t;
using D3DCOLOR = DWORD;
using D3DFORMAT = DWORD;
using D3DPOOL = DWORD;
using D3DDEVTYPE = DWORD;
using D3DRESOURCETYPE = DWORD;
using D3DSWAPEFFECT = DWORD;
using D3DMULTISAMPLE_TYPE = DWORD;
using D3DBACKBUFFER_TYPE = DWORD;
using D3DPRIMITIVETYPE = DWORD;
using D3DTRANSFORMSTATETYPE = DWORD;
using D3DRENDERSTATETYPE = DWORD;
using D3DSAMPLERSTATETYPE = DWORD;
using D3DTEXTURESTAGESTATETYPE = DWORD;
using D3DTEXTUREFILTERTYPE = DWORD;
using D3DSCANLINEORDERING = DWORD;

// The number a program passes when it creates the Direct3D object, to show which headers it was
// built for.
constexpr UINT D3D_SDK_VERSION = 32;
// Or-ed into the SDK version to ask for the debugging runtime's information.
constexpr UINT D3D_SDK_DEBUG_BIT = 0x80000000;

// Results.
constexpr HRESULT D3D_OK = 0;
// This and the next code are positive, so SUCCEEDED accepts them; code that cares about occlusion
// or a changed mode must compare with them by name.
constexpr HRESULT S_PRESENT_MODE_CHANGED = 0x08760877;
constexpr HRESULT S_PRESENT_OCCLUDED = 0x08760878;
// From here on the top bit is set, which makes the HRESULT a failure. The cast is needed because
// the literal is too large for a signed 32-bit number.
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017C);
// Lost means a reset cannot work yet; the next code means that the device is waiting for one. The
// null backend's resetAnswer follows this split.
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086A);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086C);
constexpr HRESULT D3DERR_DEVICEHUNG = static_cast<HRESULT>(0x88760874);

// Formats.
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
// Format names list the channels from the highest bits down, so on a little-endian machine this
// one lies in memory as blue, green, red, alpha.
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
// 16 bits in all: red in bits 11 to 15, green in 5 to 10, blue in 0 to 4.
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A8 = 28;
// By the same rule red takes the lowest two bytes and alpha the highest, the reverse of A8R8G8B8's
// order of red and blue.
constexpr D3DFORMAT D3DFMT_A16B16G16R16 = 36;
constexpr D3DFORMAT D3DFMT_L8 = 50;

constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;

constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;

// In Direct3D 9, resources of this pool are tied to the device's video memory, and a 9Ex device
// refuses the managed pool that follows.
constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
constexpr D3DPOOL D3DPOOL_MANAGED = 1;
constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;
constexpr D3DPOOL D3DPOOL_SCRATCH = 3;

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

// Lock flags are bits. In Direct3D 9, discard gives up the old contents, so it belongs with
// dynamic resources and never with read-only.
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
constexpr DWORD D3DLOCK_DISCARD = 0x2000;
constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

// Device creation behaviour.
constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
// Direct3D 9 wants one kind of vertex processing chosen; this and the hardware bit exclude each
// other.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIP = 2;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY = 3;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIPEX = 5;

constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
constexpr UINT D3DPRESENT_INTERVAL_TWO = 2;
// The top bit, apart from the small values above: presents do not wait for the vertical blank.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONE = 0;
constexpr D3DBACKBUFFER_TYPE D3DBACKBUFFER_TYPE_MONO = 0;
constexpr D3DSCANLINEORDERING D3DSCANLINEORDERING_PROGRESSIVE = 1;

// Clear flags are bits, so one call can ask for several.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// For n primitives the vertices read are n for points, 2n for a line list, n + 1 for a line strip,
// 3n for a triangle list, and n + 2 for a triangle strip or fan.
constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

constexpr D3DTRANSFORMSTATETYPE D3DTS_VIEW = 2;
constexpr D3DTRANSFORMSTATETYPE D3DTS_PROJECTION = 3;
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = 256;

// Flexible vertex format bits.
constexpr DWORD D3DFVF_XYZ = 0x002;
// Positions already in screen space, as four floats instead of the three of D3DFVF_XYZ; a vertex
// has one or the other.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of texture coordinate sets is a field, not single bits: 0x144 (XYZRHW, DIFFUSE, TEX1)
// masked and shifted gives 1. With two floats for that set the stride is 16 + 4 + 8 = 28 bytes.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX8 = 0x800;

// Capability bits.
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
constexpr DWORD D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000;
constexpr DWORD D3DPRASTERCAPS_ANISOTROPY = 0x20000;

// Packs the version below a marker for the shader kind: 3.0 gives 0xFFFF0300 here and 0xFFFE0300
// for vertex shaders. Versions of one kind compare correctly as numbers, but the two kinds must
// not be compared with each other. The minor number must stay below 256.
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) {
    return 0xFFFF0000 | major << 8 | minor;
}
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) {
    return 0xFFFE0000 | major << 8 | minor;
}

// Render states and their values.
constexpr D3DRENDERSTATETYPE D3DRS_ZENABLE = 7;
constexpr D3DRENDERSTATETYPE D3DRS_FILLMODE = 8;
constexpr D3DRENDERSTATETYPE D3DRS_SHADEMODE = 9;
constexpr D3DRENDERSTATETYPE D3DRS_SRCBLEND = 19;
constexpr D3DRENDERSTATETYPE D3DRS_DESTBLEND = 20;
constexpr D3DRENDERSTATETYPE D3DRS_CULLMODE = 22;
constexpr D3DRENDERSTATETYPE D3DRS_ALPHABLENDENABLE = 27;
constexpr D3DRENDERSTATETYPE D3DRS_LIGHTING = 137;
constexpr D3DRENDERSTATETYPE D3DRS_BLENDOP = 171;
// While this is off, alpha is blended with the colour factors and the three alpha states below
// have no effect.
constexpr D3DRENDERSTATETYPE D3DRS_SEPARATEALPHABLENDENABLE = 206;
constexpr D3DRENDERSTATETYPE D3DRS_SRCBLENDALPHA = 207;
constexpr D3DRENDERSTATETYPE D3DRS_DESTBLENDALPHA = 208;
constexpr D3DRENDERSTATETYPE D3DRS_BLENDOPALPHA = 209;

constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DFILL_POINT = 1;
constexpr DWORD D3DFILL_WIREFRAME = 2;
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLENDOP_ADD = 1;
// Takes the larger of source and destination, and in Direct3D 9 ignores the blend factors.
constexpr DWORD D3DBLENDOP_MAX = 5;
constexpr DWORD D3DCULL_NONE = 1;
// Names the winding that is thrown away, not the one that is kept.
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;

// Sampler states and their values.
constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSU = 1;
constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSV = 2;
constexpr D3DSAMPLERSTATETYPE D3DSAMP_ADDRESSW = 3;
constexpr D3DSAMPLERSTATETYPE D3DSAMP_MAGFILTER = 5;
constexpr D3DSAMPLERSTATETYPE D3DSAMP_MINFILTER = 6;
constexpr D3DSAMPLERSTATETYPE D3DSAMP_MIPFILTER = 7;
// The value is a float whose bits are passed as a DWORD, so it must be copied bit by bit and not
// converted.
constexpr D3DSAMPLERSTATETYPE D3DSAMP_MIPMAPLODBIAS = 8;
// Counts only where a filter is set to anisotropic, and should not exceed the MaxAnisotropy of the
// caps.
constexpr D3DSAMPLERSTATETYPE D3DSAMP_MAXANISOTROPY = 10;

constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_NONE = 0;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_POINT = 1;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_LINEAR = 2;
constexpr D3DTEXTUREFILTERTYPE D3DTEXF_ANISOTROPIC = 3;

// Texture stage states and their values.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;

// As a stage's colour operation this ends the chain: that stage and those after it do nothing.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTA_DIFFUSE = 0;
// The result of the stage before; in stage 0 it is the same as the diffuse colour.
constexpr DWORD D3DTA_CURRENT = 1;
constexpr DWORD D3DTA_TEXTURE = 2;

// Records.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD DevCaps;
    DWORD RasterCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxAnisotropy;
    DWORD VertexShaderVersion;
    DWORD PixelShaderVersion;
};

constexpr std::size_t MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER9 {
    // Text in the system code page, terminated by a zero.
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
};

struct D3DDISPLAYMODE {
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DDISPLAYMODEEX {
    // Direct3D 9Ex expects the caller to set this to the size of the record before passing it.
    UINT Size;
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
    D3DSCANLINEORDERING ScanLineOrdering;
};

struct D3DPRESENT_PARAMETERS {
    // In Direct3D 9, a width or height of 0 in windowed mode takes the size of the window's client
    // area.
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    // Must be 0 for a windowed device in Direct3D 9.
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

// A rectangle of a clear, corners as RECT's: (x1, y1) inside, (x2, y2) outside.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, which may be more than width times bytes per pixel, so step
    // by this and not by the width.
    INT Pitch;
    void* pBits;
};

struct D3DBOX {
    // Right, Bottom and Back lie outside the box: Front 0 and Back 1 select a single slice.
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
    bool operator==(const D3DBOX&) const = default;
};

struct D3DLOCKED_BOX {
    // The texel row y of slice z starts at pBits + z * SlicePitch + y * RowPitch, with pBits taken
    // as a byte pointer.
    INT RowPitch;
    INT SlicePitch;
    void* pBits;
};

struct D3DVIEWPORT9 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
    // Compares field by field, so a viewport holding a NaN never equals itself.
    bool operator==(const D3DVIEWPORT9&) const = default;
};

struct D3DMATRIX {
    // The row comes first. Direct3D multiplies row vectors from the left, so a translation sits in
    // m[3][0] to m[3][2].
    float m[4][4];
    bool operator==(const D3DMATRIX&) const = default;
};

// The region record of a present's dirty area; this program passes none.
struct RGNDATA;

} // namespace host
