/*
 * Stands in for a graphics driver: it carries out clears and stretches on pixels in CPU memory and
 * writes the other work down for a test to inspect. createDevice makes one log per device and
 * shares it between the backend's list and the device, which appends to it as calls arrive.
 * Answers for state checks, resets and presents come from the backend, where a test sets them
 * beforehand. The backend's lock guards its adapters, scripted answers and device list. Devices
 * keep a plain reference to the backend, so it must outlive them.
 */
#include "host/d3d9/null/null_backend.h"

#include <cstring>

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/null/pixel_codec.h"

namespace host::d3d9 {

namespace {

class NullDevice : public DeviceBackend {
public:
    NullDevice(NullBackend& backend, std::shared_ptr<NullDeviceLog> log)
        : backend_(backend)
        , log_(std::move(log)) {}

    HRESULT createSwapChain(uint64_t swapChain, const D3DPRESENT_PARAMETERS& parameters) override {
        log_->swapChains.push_back({swapChain, parameters});
        return D3D_OK;
    }

    // Asks the backend first, as that may change the scripted state, and records successful resets
    // only; a refused one leaves no trace in the log.
    HRESULT reset(const D3DPRESENT_PARAMETERS& parameters) override {
        HRESULT result = backend_.resetAnswer();
        if (SUCCEEDED(result)) log_->resets.push_back(parameters);
        return result;
    }

    HRESULT checkDeviceState(HWND) override { return backend_.deviceState(); }
    // Nothing is compiled, so any byte code is accepted; the bytes show up in the record of each
    // draw that uses them.
    HRESULT createShader(ShaderStore&) override { return D3D_OK; }
    // There is no video memory to copy from: clears and stretches have already written to the
    // store itself.
    void readBack(PixelStore&) override {}
    void preload(const TextureView& resource) override { log_->preloads.push_back(resource.serial); }

    // Encodes the colour once in the target's format, then copies those bytes to each pixel. Right
    // and bottom are outside, so {0, 0, 2, 1} writes two pixels and an empty rectangle none.
    // Nothing is clipped here: the rectangles must already lie inside the target.
    HRESULT clear(PixelStore& target, const std::vector<RECT>& rects, D3DCOLOR color) override {
        std::vector<uint8_t> pixel(target.bytesPerPixel);
        writePixel(target.format, channelsOf(color), pixel.data());
        for (const RECT& r : rects)
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    std::memcpy(target.at(static_cast<UINT>(x), static_cast<UINT>(y)), pixel.data(), pixel.size());
        log_->clears.push_back({target.serial, rects, color});
        return D3D_OK;
    }

    HRESULT stretchRect(PixelStore& source, const RECT& sourceRect, PixelStore& dest, const RECT& destRect,
                        D3DTEXTUREFILTERTYPE filter) override {
        // 64-bit sizes keep the products below from overflowing. An empty destination never enters
        // the loops, so neither division meets a zero.
        int64_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
        int64_t dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
        for (int64_t y = 0; y < dh; ++y) {
            // Takes the source pixel under the centre of the destination pixel. Shrinking 4 to 2
            // picks 1 and 3; growing 2 to 4 picks 0, 0, 1, 1. The result stays below the source
            // size, as 2 * y + 1 is less than 2 * dh.
            UINT sy = static_cast<UINT>(sourceRect.top + (2 * y + 1) * sh / (2 * dh));
            for (int64_t x = 0; x < dw; ++x) {
                UINT sx = static_cast<UINT>(sourceRect.left + (2 * x + 1) * sw / (2 * dw));
                uint8_t* to = dest.at(static_cast<UINT>(destRect.left + x), static_cast<UINT>(destRect.top + y));
                const uint8_t* from = source.at(sx, sy);
                // Equal formats copy raw bytes, which keeps the unused byte of X8R8G8B8 and any
                // format the codec does not decode; a trip through readPixel would lose both.
                if (source.format == dest.format)
                    std::memcpy(to, from, source.bytesPerPixel);
                else
                    writePixel(dest.format, readPixel(source.format, from), to);
            }
        }
        // The filter is only noted; sampling above is the same whatever it asks for.
        log_->stretches.push_back({source.serial, sourceRect, dest.serial, destRect, filter});
        return D3D_OK;
    }

    // Copies everything it needs out of the call, so that later changes to buffers, shaders or
    // state do not alter the record.
    HRESULT draw(const DrawCall& call) override {
        const DeviceState& s = *call.state;
        DrawRecord r;
        r.type = call.type;
        r.startVertex = call.startVertex;
        r.primitiveCount = call.primitiveCount;
        // With offset 64, start vertex 3 and stride 20, copying begins at byte 124; 4 vertices
        // then take 80 bytes. The range must lie within the buffer, as it is not checked here.
        auto first = call.vertices->bytes.begin() + s.streamOffset + call.startVertex * s.streamStride;
        r.vertices.assign(first, first + static_cast<std::ptrdiff_t>(call.vertexCount) * s.streamStride);
        for (UINT i = 0; i < textureStages; ++i) r.textures[i] = call.textures[i] ? call.textures[i]->serial : 0;
        r.target = call.target->serial;
        // Without a shader the record's byte vector stays empty, which is how a test recognises
        // the fixed-function pipeline.
        if (call.pixelShader) r.pixelShader = call.pixelShader->bytes;
        if (call.vertexShader) r.vertexShader = call.vertexShader->bytes;
        r.state = s;
        // A register is four floats, so 3 registers in use copy 12 floats and leave the rest of
        // the array out.
        r.pixelConstants.assign(s.pixelConstants.begin(), s.pixelConstants.begin() + 4 * s.pixelConstantsUsed);
        r.vertexConstants.assign(s.vertexConstants.begin(), s.vertexConstants.begin() + 4 * s.vertexConstantsUsed);
        log_->draws.push_back(std::move(r));
        return D3D_OK;
    }

    HRESULT present(const PresentCall& call) override {
        PresentRecord r;
        r.swapChain = call.swapChain;
        r.bufferIndex = call.bufferIndex;
        r.buffer = call.buffer->serial;
        // A null rectangle leaves the optional empty, so a test can tell "whole buffer" from a
        // rectangle of the same size.
        if (call.sourceRect) r.sourceRect = *call.sourceRect;
        if (call.destRect) r.destRect = *call.destRect;
        r.window = call.window;
        r.flags = call.flags;
        r.swapEffect = call.parameters->SwapEffect;
        r.interval = call.parameters->PresentationInterval;
        // Takes one answer off the script for each present. Failed presents are recorded too, with
        // their result, unlike failed resets.
        r.result = backend_.nextPresentResult();
        log_->presents.push_back(r);
        return r.result;
    }

    void ended(const std::vector<std::string>& liveObjects) override {
        log_->ended = true;
        log_->endReport = liveObjects;
    }

private:
    NullBackend& backend_;
    // Shared with the backend's list, so the log and its end report can still be read once the
    // device is gone.
    const std::shared_ptr<NullDeviceLog> log_;
};

} // namespace

NullAdapter defaultNullAdapter() {
    NullAdapter a;
    D3DCAPS9& caps = a.facts.caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
    caps.RasterCaps = D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_MIPMAPLODBIAS;
    caps.MaxTextureWidth = caps.MaxTextureHeight = nullMaxTextureSide;
    caps.MaxVolumeExtent = nullMaxVolumeExtent;
    caps.MaxAnisotropy = nullMaxAnisotropy;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    // Copies at most 511 characters, cutting a longer text, and fills up with zeros after a
    // shorter one.
    std::strncpy(a.facts.identifier.Description, nullAdapterDescription, MAX_DEVICE_IDENTIFIER_STRING - 1);
    a.facts.monitor = nullMonitor;
    a.facts.displayMode = {nullDisplayWidth, nullDisplayHeight, nullRefreshRate, D3DFMT_X8R8G8B8};
    a.formats = offeredFormats();
    return a;
}

NullBackend::NullBackend()
    : adapters_{defaultNullAdapter()} {}

// Replaces the whole list; devices made earlier keep the adapter number in their logs.
void NullBackend::setAdapters(std::vector<NullAdapter> adapters) {
    std::lock_guard guard(lock_);
    adapters_ = std::move(adapters);
}

void NullBackend::setDeviceState(HRESULT result) {
    std::lock_guard guard(lock_);
    deviceState_ = result;
}

void NullBackend::queuePresentResult(HRESULT result) {
    std::lock_guard guard(lock_);
    presentResults_.push_back(result);
}

// Returns a copy of the list made under the lock, but its pointers lead to the same logs the
// devices write to.
std::vector<std::shared_ptr<NullDeviceLog>> NullBackend::devices() const {
    std::lock_guard guard(lock_);
    return devices_;
}

// Null until a first device has been made.
std::shared_ptr<NullDeviceLog> NullBackend::lastDevice() const {
    std::lock_guard guard(lock_);
    return devices_.empty() ? nullptr : devices_.back();
}

UINT NullBackend::adapterCount() {
    std::lock_guard guard(lock_);
    return static_cast<UINT>(adapters_.size());
}

AdapterFacts NullBackend::adapter(UINT adapter) {
    std::lock_guard guard(lock_);
    // A number past the end gets empty facts instead of an access outside the list.
    return adapter < adapters_.size() ? adapters_[adapter].facts : AdapterFacts{};
}

// The display format is ignored. Usage must match exactly, not as a subset of bits: an entry for
// render targets does not answer a query with usage 0.
bool NullBackend::supportsFormat(UINT adapter, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    std::lock_guard guard(lock_);
    if (adapter >= adapters_.size()) return false;
    for (const FormatSupport& s : adapters_[adapter].formats)
        if (s.type == type && s.usage == usage && s.format == format) return true;
    return false;
}

HRESULT NullBackend::createDevice(UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                                  const D3DPRESENT_PARAMETERS& parameters, std::unique_ptr<DeviceBackend>& device) {
    auto log = std::make_shared<NullDeviceLog>();
    log->adapter = adapter;
    log->focusWindow = focusWindow;
    log->behaviorFlags = behaviorFlags;
    log->parameters = parameters;
    {
        // The log is filled in before it enters the list, so a thread calling devices() finds the
        // creation values in place. The list holds its own reference, which lets the local one be
        // moved into the device.
        std::lock_guard guard(lock_);
        devices_.push_back(log);
    }
    device = std::make_unique<NullDevice>(*this, std::move(log));
    return D3D_OK;
}

HRESULT NullBackend::deviceState() {
    std::lock_guard guard(lock_);
    return deviceState_;
}

// Tests and changes the state under one lock. States other than lost and not reset also let the
// reset succeed, but stay as they are.
HRESULT NullBackend::resetAnswer() {
    std::lock_guard guard(lock_);
    if (deviceState_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    if (deviceState_ == D3DERR_DEVICENOTRESET) deviceState_ = D3D_OK;
    return D3D_OK;
}

// Each queued answer serves one present of whichever device asks first, since the queue is shared
// by all devices of this backend.
HRESULT NullBackend::nextPresentResult() {
    std::lock_guard guard(lock_);
    if (presentResults_.empty()) return D3D_OK;
    HRESULT result = presentResults_.front();
    presentResults_.pop_front();
    return result;
}

} // namespace host::d3d9
