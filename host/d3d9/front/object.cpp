#include "host/d3d9/front/object.h"

#include <atomic>
#include <map>
#include <vector>

#include "host/d3d9/d3d9.h"

namespace host::d3d9 {

namespace {

// Every object of this layer by serial, so that leaks can be listed. Weak pointers: an object
// on its way out no longer answers, and listing never keeps one alive past the report.
struct Registry {
    std::mutex lock;
    std::map<uint64_t, std::weak_ptr<Object>> objects;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

uint64_t nextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

Object::Object()
    : serial_(nextSerial()) {}

Object::~Object() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.objects.erase(serial_);
}

ULONG Object::addRef() {
    bool first = false;
    ULONG result;
    {
        std::lock_guard guard(countLock_);
        if (count_++ == 0) {
            self_ = shared_from_this();
            first = true;
        }
        result = count_;
    }
    if (first)
        if (auto p = parent()) p->addRef();
    return result;
}

ULONG Object::release() {
    std::shared_ptr<Object> last;
    ULONG result;
    {
        std::lock_guard guard(countLock_);
        // A release without a reference is the caller's fault; it must not end the object twice.
        if (count_ == 0) return 0;
        result = --count_;
        if (result == 0) last = std::move(self_);
    }
    if (last) {
        uncounted();
        std::shared_ptr<Object> p = parent();
        last.reset();
        if (p) p->release();
    }
    return result;
}

ULONG Object::count() const {
    std::lock_guard guard(countLock_);
    return count_;
}

void registerObject(const std::shared_ptr<Object>& object) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.objects.emplace(object->serial(), object);
}

std::vector<std::shared_ptr<Object>> liveObjects() {
    Registry& r = registry();
    std::vector<std::shared_ptr<Object>> result;
    std::lock_guard guard(r.lock);
    for (auto& [serial, weak] : r.objects)
        if (auto object = weak.lock()) result.push_back(std::move(object));
    return result;
}

Object* frontObject(IUnknown* object) {
    return dynamic_cast<Object*>(object);
}

} // namespace host::d3d9

namespace host {

std::vector<std::string> liveD3D9Objects() {
    std::vector<std::string> lines;
    for (auto& object : d3d9::liveObjects()) lines.push_back(object->describe());
    return lines;
}

uint64_t d3d9Serial(IUnknown* object) {
    d3d9::Object* front = d3d9::frontObject(object);
    return front ? front->serial() : 0;
}

} // namespace host
