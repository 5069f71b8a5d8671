#pragma once
// The life of the front's objects. Each is held by shared pointers: the COM count keeps one
// while it is above 0, and the front keeps others where Direct3D keeps an object alive without
// counting it (a bound texture, an open lock, a device's implicit swap chain). An object ends
// when the last of these goes, on whichever thread lets go last.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/d3d9/interfaces.h"

namespace host::d3d9 {

class Device;

class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t serial() const { return serial_; }
    // The device the object belongs to; null for the device itself and the Direct3D object.
    virtual Device* owner() const { return nullptr; }
    // One line for reports of live objects.
    virtual std::string describe() const = 0;

    virtual ULONG addRef();
    virtual ULONG release();
    ULONG count() const;

    // A hold that keeps the object alive without counting (for a surface, its owner's).
    virtual std::shared_ptr<Object> hold() { return shared_from_this(); }

protected:
    // The object a counted one holds a reference to (a child's device); null for none. The
    // reference goes after the object let go of itself, so an object that ends is gone by then.
    virtual std::shared_ptr<Object> parent() const { return nullptr; }
    // The count came back to 0 (outside the count's lock, the object still alive).
    virtual void uncounted() {}

private:
    const uint64_t serial_;
    mutable std::mutex countLock_;
    ULONG count_ = 0;
    std::shared_ptr<Object> self_;
};

// Next serial number of objects and stores; never 0.
uint64_t nextSerial();

// Lists an object among the live ones until it ends.
void registerObject(const std::shared_ptr<Object>& object);
// The listed objects still alive, in the order they were made.
std::vector<std::shared_ptr<Object>> liveObjects();

// Makes a front object with a count of 1; it is listed once registered, when it is complete.
template <typename T, typename... Args> std::shared_ptr<T> makeCounted(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->addRef();
    return object;
}

// A front object behind one of Direct3D's interfaces.
template <typename Interface, typename Base = Object> class Counted : public Interface, public Base {
public:
    using Base::Base;
    // The Direct3D objects are reached through the interfaces the program was handed; only
    // IUnknown itself is answered here.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
        *object = static_cast<IUnknown*>(this);
        this->addRef();
        return S_OK;
    }
    ULONG AddRef() override { return this->addRef(); }
    ULONG Release() override { return this->release(); }
};

// The front object behind an interface pointer of this layer, or null.
Object* frontObject(IUnknown* object);
template <typename T> T* frontObjectAs(IUnknown* object) {
    return dynamic_cast<T*>(frontObject(object));
}

} // namespace host::d3d9
