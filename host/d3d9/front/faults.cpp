/*
 * Keeps one process-wide queue of prepared results behind a mutex. failNextD3D9Call appends to it,
 * and front methods take from it by passing their own name to injectedFault. Each entry is used
 * once.
 */
#include "host/d3d9/front/faults.h"

#include <deque>
#include <mutex>
#include <string>

#include "host/d3d9/d3d9.h"

namespace host::d3d9 {

namespace {

struct Fault {
    // Empty for any method.
    std::string method;
    HRESULT result;
};

struct FaultQueue {
    std::mutex lock;
    std::deque<Fault> faults;
};

FaultQueue& queue() {
    static FaultQueue q;
    return q;
}

void addFault(std::string method, HRESULT result) {
    FaultQueue& q = queue();
    std::lock_guard guard(q.lock);
    q.faults.push_back({std::move(method), result});
}

} // namespace

HRESULT injectedFault(const char* method) {
    FaultQueue& q = queue();
    std::lock_guard guard(q.lock);
    for (auto it = q.faults.begin(); it != q.faults.end(); ++it) {
        // Faults for other methods stay queued. With one for GetDeviceCaps followed by an unnamed
        // one, CheckDeviceFormat takes the second and leaves the first waiting.
        if (!it->method.empty() && it->method != method) continue;
        // Copied out first, because erasing ends the entry.
        HRESULT result = it->result;
        q.faults.erase(it);
        return result;
    }
    // D3D_OK is 0, which is why callers can test the result directly as a condition.
    return D3D_OK;
}

void clearFaults() {
    FaultQueue& q = queue();
    std::lock_guard guard(q.lock);
    q.faults.clear();
}

} // namespace host::d3d9

namespace host {

void failNextD3D9Call(HRESULT result) {
    d3d9::addFault({}, result);
}

void failNextD3D9Call(const char* method, HRESULT result) {
    // A null name counts as empty and so matches any method; building a string from null would be
    // undefined.
    d3d9::addFault(method ? method : "", result);
}

} // namespace host
