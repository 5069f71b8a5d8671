#pragma once
// A minimal component object model in the shape of the system's: interfaces as abstract classes
// with the IUnknown operations first, per-thread initialisation counts, object creation from a
// table of built-in classes, and the task allocator, which knows the blocks it handed out so
// that freeing a foreign block is refused instead of corrupting memory.
#include <cstddef>
#include <cstdint>

#include "host/winsys/types.h"
#include "host/winsys/unknown.h"

namespace host {

constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);

constexpr HRESULT HRESULT_FROM_WIN32(uint32_t code) {
    return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}
constexpr uint32_t COINIT_MULTITHREADED = 0x0;
constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

constexpr IID IID_IMalloc{0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IMalloc : public IUnknown {
public:
    virtual void* Alloc(std::size_t size) = 0;
    virtual void* Realloc(void* block, std::size_t size) = 0;
    virtual void Free(void* block) = 0;
    // The block's size; (size_t)-1 for a block this allocator did not give.
    virtual std::size_t GetSize(void* block) = 0;
    // 1 for a block of this allocator, 0 for another, -1 for null.
    virtual int32_t DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};

// S_OK for the thread's first call, S_FALSE for each further one with the same model (each must
// be matched by CoUninitialize), RPC_E_CHANGED_MODE for another model (not counted).
HRESULT CoInitializeEx(void* reserved, uint32_t model);
void CoUninitialize();
// CO_E_NOTINITIALIZED on a thread without COM; REGDB_E_CLASSNOTREG for a class not built in.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, uint32_t context, REFIID iid, void** object);
// A class CoCreateInstance makes from now on (another host service's objects); adding it again
// replaces its factory.
using ClassFactory = HRESULT (*)(REFIID iid, void** object);
void addBuiltInClass(REFCLSID classId, ClassFactory create);
// The task allocator's blocks; freeing a block it did not give (or null) does nothing.
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);
// The process's task allocator (a new reference).
IMalloc* taskAllocator();

} // namespace host
