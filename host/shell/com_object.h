#pragma once
// Reference counting shared by the shell's COM objects: the count starts at 1, the last Release
// destroys the object, and QueryInterface answers IUnknown and the object's own interfaces.
#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "host/winsys/unknown.h"

namespace host {

template <typename Interface> class ComObject : public Interface {
public:
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        const uint32_t left = --count_;
        if (left == 0) destroy();
        return left;
    }

protected:
    // The object as Interface for IUnknown and every IID of own.
    HRESULT answer(REFIID iid, std::initializer_list<IID> own, void** object) {
        if (!object) return E_POINTER;
        bool known = iid == IID_IUnknown;
        for (const IID& i : own) known = known || iid == i;
        if (known) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT answer(REFIID iid, const IID& own, void** object) { return answer(iid, {own}, object); }
    virtual void destroy() { delete this; }
    virtual ~ComObject() = default;

private:
    std::atomic<uint32_t> count_{1};
};

} // namespace host
