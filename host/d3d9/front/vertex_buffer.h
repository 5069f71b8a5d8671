#pragma once
// Vertex buffers in the default pool: bytes that draws read from stream 0.
#include "host/d3d9/front/budget.h"
#include "host/d3d9/front/child.h"
#include "host/d3d9/front/locking.h"

namespace host::d3d9 {

class VertexBuffer : public Counted<IDirect3DVertexBuffer9, Child> {
public:
    VertexBuffer(std::shared_ptr<Device> device, UINT length, DWORD fvf);
    std::string describe() const override;

    HRESULT Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    void PreLoad() override {}

    // Under the device lock.
    const Store& store() const { return store_; }
    bool locked() const { return lock_.open; }
    VideoMemory& memory() { return memory_; }

private:
    Store store_;
    const DWORD fvf_;
    LevelLock lock_;
    VideoMemory memory_;
};

} // namespace host::d3d9
