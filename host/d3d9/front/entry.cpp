// The entry point and the choice of backend.
#include <mutex>

#include "host/d3d9/d3d9.h"
#include "host/d3d9/front/budget.h"
#include "host/d3d9/front/direct3d.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/null/null_backend.h"

namespace host {

namespace {

// The one backend of the process; null until one is set or first asked for.
struct BackendChoice {
    std::mutex lock;
    std::shared_ptr<d3d9::Backend> backend;
};

BackendChoice& choice() {
    static BackendChoice c;
    return c;
}

} // namespace

// Returns the backend used before, or null if there was none. Pending faults and the memory budget
// are cleared so that they do not carry over to the new one. Setting null brings back the default
// on the next d3d9Backend call.
std::shared_ptr<d3d9::Backend> setD3D9Backend(std::shared_ptr<d3d9::Backend> backend) {
    BackendChoice& c = choice();
    std::lock_guard guard(c.lock);
    d3d9::clearFaults();
    d3d9::clearVideoMemoryBudget();
    std::swap(c.backend, backend);
    return backend;
}

std::shared_ptr<d3d9::Backend> d3d9Backend() {
    BackendChoice& c = choice();
    std::lock_guard guard(c.lock);
    // Created under the lock, so threads racing here share one default backend.
    if (!c.backend) c.backend = std::make_shared<d3d9::NullBackend>();
    return c.backend;
}

HRESULT Direct3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** direct3D) {
    if (!direct3D) return D3DERR_INVALIDCALL;
    *direct3D = nullptr;
    if (HRESULT fault = d3d9::injectedFault("Direct3DCreate9Ex")) return fault;
    // The debug bit is masked off, so debug and release callers are both accepted.
    if ((sdkVersion & ~D3D_SDK_DEBUG_BIT) != D3D_SDK_VERSION) return D3DERR_NOTAVAILABLE;
    auto made = d3d9::makeCounted<d3d9::Direct3D>(d3d9Backend());
    // The caller receives the count of 1 that makeCounted set.
    d3d9::registerObject(made);
    *direct3D = made.get();
    return D3D_OK;
}

} // namespace host
