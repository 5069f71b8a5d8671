#pragma once
// Ref<T>: an owning handle on a RefCountedObject for C++ code; it holds one reference and
// frees it when it goes.
#include <utility>

#include "foundation/core/ref_counted_object.h"

namespace zt {

template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes over the reference the caller holds (the one `new` gives).
    static Ref adopt(T* object) {
        Ref r;
        r.p_ = object;
        return r;
    }
    // Adds a reference of its own.
    static Ref share(T* object) {
        RefCountedObject::addRef(object);
        return adopt(object);
    }
    Ref(const Ref& other)
        : p_(other.p_) {
        RefCountedObject::addRef(p_);
    }
    Ref(Ref&& other) noexcept
        : p_(std::exchange(other.p_, nullptr)) {}
    template <typename U>
    Ref(Ref<U>&& other) noexcept
        : p_(other.detach()) {}
    template <typename U>
    Ref(const Ref<U>& other)
        : p_(other.get()) {
        RefCountedObject::addRef(p_);
    }
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() { RefCountedObject::free(p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives up ownership without freeing; the caller now holds the reference.
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(p_, other.p_); }

private:
    T* p_ = nullptr;
};

template <typename T, typename... Args> Ref<T> makeRef(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace zt
