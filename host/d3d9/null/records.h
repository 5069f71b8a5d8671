#pragma once
// What the null backend records of a device: how it was made, its swap chains, resets, draws,
// clears, copies, presents and preloads, and its end report. Objects are named by serial number
// (host::d3d9Serial); stores by their own serials.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/d3d9/backend.h"

namespace host::d3d9 {

struct DrawRecord {
    D3DPRIMITIVETYPE type = 0;
    UINT startVertex = 0;
    UINT primitiveCount = 0;
    // The bytes of the vertices drawn.
    std::vector<uint8_t> vertices;
    // Serial of each stage's texture, 0 for none.
    std::array<uint64_t, textureStages> textures{};
    // Serial of the target's store.
    uint64_t target = 0;
    std::vector<uint8_t> pixelShader;
    std::vector<uint8_t> vertexShader;
    // The device state as the draw saw it; constants up to the highest register set.
    PipelineState state;
    std::vector<float> pixelConstants;
    std::vector<float> vertexConstants;
};

struct ClearRecord {
    uint64_t target = 0;
    std::vector<RECT> rects;
    D3DCOLOR color = 0;
};

struct StretchRecord {
    uint64_t source = 0;
    RECT sourceRect{};
    uint64_t dest = 0;
    RECT destRect{};
    D3DTEXTUREFILTERTYPE filter = 0;
};

struct PresentRecord {
    uint64_t swapChain = 0;
    // Which of the chain's buffers was shown (0 first made) and its store's serial.
    UINT bufferIndex = 0;
    uint64_t buffer = 0;
    std::optional<RECT> sourceRect;
    std::optional<RECT> destRect;
    HWND window = 0;
    DWORD flags = 0;
    D3DSWAPEFFECT swapEffect = 0;
    UINT interval = 0;
    HRESULT result = D3D_OK;
};

struct SwapChainRecord {
    uint64_t swapChain = 0;
    D3DPRESENT_PARAMETERS parameters{};
};

struct NullDeviceLog {
    UINT adapter = 0;
    HWND focusWindow = 0;
    DWORD behaviorFlags = 0;
    D3DPRESENT_PARAMETERS parameters{};
    // Every chain made: the implicit one at creation and after each reset, and additional ones.
    std::vector<SwapChainRecord> swapChains;
    std::vector<D3DPRESENT_PARAMETERS> resets;
    std::vector<DrawRecord> draws;
    std::vector<ClearRecord> clears;
    std::vector<StretchRecord> stretches;
    std::vector<PresentRecord> presents;
    // Serials of the resources preloaded, in order.
    std::vector<uint64_t> preloads;
    bool ended = false;
    std::vector<std::string> endReport;
};

} // namespace host::d3d9
