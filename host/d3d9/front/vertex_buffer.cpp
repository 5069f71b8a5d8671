/*
 * Keeps a vertex buffer's bytes in memory and lends them out one lock at a time. Lock checks the
 * range and returns a pointer into the store; Unlock closes the lock through the same store and
 * drops the reference that kept the buffer alive.
 */
#include "host/d3d9/front/vertex_buffer.h"

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"

namespace host::d3d9 {

VertexBuffer::VertexBuffer(std::shared_ptr<Device> device, UINT length, DWORD fvf)
    : Counted(std::move(device))
    , fvf_(fvf) {
    store_.serial = nextSerial();
    // The size is fixed here, so a pointer handed out by Lock is not moved by a reallocation.
    store_.bytes.assign(length, 0);
}

std::string VertexBuffer::describe() const {
    return "vertex buffer " + std::to_string(serial()) + " " + std::to_string(store_.bytes.size()) + " bytes fvf " +
           std::to_string(fvf_) + " count " + std::to_string(count());
}

HRESULT VertexBuffer::Lock(UINT offsetToLock, UINT sizeToLock, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    if (HRESULT fault = injectedFault("Lock")) return fault;
    if (flags & ~acceptedLockFlags) return D3DERR_INVALIDCALL;
    std::lock_guard guard(device_->lock());
    uint64_t length = store_.bytes.size();
    // A size of zero means up to the end: offset 40 in 100 bytes gives 100. The sum is made in 64
    // bits, since 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 and pass the check.
    uint64_t end = sizeToLock ? uint64_t{offsetToLock} + sizeToLock : length;
    if (lock_.open || offsetToLock >= length || end > length) return D3DERR_INVALIDCALL;
    lock_.start(flags, hold());
    *data = store_.bytes.data() + offsetToLock;
    return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
    // Declared ahead of the guard, so that letting go of the last reference happens outside the
    // device lock.
    std::shared_ptr<Object> held;
    if (HRESULT fault = injectedFault("Unlock")) return fault;
    std::lock_guard guard(device_->lock());
    if (!lock_.open) return D3DERR_INVALIDCALL;
    held = lock_.finish(store_);
    return D3D_OK;
}

} // namespace host::d3d9
