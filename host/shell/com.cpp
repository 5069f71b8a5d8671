/*
 * Answers COM calls inside the process: initialization counted per thread, objects created from a
 * class table, and task memory. CoCreateInstance refuses a thread whose count is 0, then finds the
 * class's factory and lets it make the object. addBuiltInClass extends or changes the table, which
 * starts with the desktop folder. The CoTaskMem functions and taskAllocator share one allocator,
 * so a block from one can be freed through the other.
 */
#include "host/shell/com.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "host/shell/shell_folder.h"

namespace host {

namespace {

// model has meaning only while count is above 0; after the last CoUninitialize the thread may
// choose another.
struct ThreadCom {
    uint32_t count = 0;
    uint32_t model = 0;
};

thread_local ThreadCom threadCom;

// The task allocator: one per process, never freed, so that its blocks stay valid to the end.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMalloc) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The allocator lives as long as the process; the counts only answer the callers.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }

    void* Alloc(std::size_t size) override {
        // malloc(0) may return null, which would look like a failure, so one byte is requested
        // while the recorded size stays 0.
        void* block = std::malloc(size == 0 ? 1 : size);
        if (!block) return nullptr;
        std::lock_guard guard(lock_);
        blocks_[block] = size;
        return block;
    }

    void* Realloc(void* block, std::size_t size) override {
        if (!block) return Alloc(size);
        // Handled before the lock is taken, because Free locks the same non-recursive mutex. Null
        // here means the block was freed.
        if (size == 0) {
            Free(block);
            return nullptr;
        }
        std::lock_guard guard(lock_);
        const auto found = blocks_.find(block);
        if (found == blocks_.end()) return nullptr;
        void* moved = std::realloc(block, size);
        if (!moved) return nullptr;
        // The table changes only after realloc succeeds; on failure the old block stays valid and
        // listed.
        blocks_.erase(found);
        blocks_[moved] = size;
        return moved;
    }

    void Free(void* block) override {
        if (!block) return;
        std::lock_guard guard(lock_);
        // A pointer that is not in the table is ignored instead of reaching free.
        if (blocks_.erase(block)) std::free(block);
    }

    std::size_t GetSize(void* block) override {
        std::lock_guard guard(lock_);
        const auto found = blocks_.find(block);
        return found == blocks_.end() ? static_cast<std::size_t>(-1) : found->second;
    }

    int32_t DidAlloc(void* block) override {
        if (!block) return -1;
        std::lock_guard guard(lock_);
        return blocks_.count(block) ? 1 : 0;
    }

    void HeapMinimize() override {}

private:
    std::mutex lock_;
    std::unordered_map<void*, std::size_t> blocks_;
};

TaskAllocator& allocator() {
    static TaskAllocator* instance = new TaskAllocator;
    return *instance;
}

struct BuiltInClass {
    CLSID classId;
    ClassFactory create;
};

HRESULT createDesktopFolder(REFIID iid, void** object) {
    IShellFolder* desktop = nullptr;
    const HRESULT result = SHGetDesktopFolder(&desktop);
    if (FAILED(result)) return result;
    const HRESULT answer = desktop->QueryInterface(iid, object);
    // A successful QueryInterface holds its own reference, so the one from SHGetDesktopFolder is
    // given back in either case.
    desktop->Release();
    return answer;
}

struct ClassTable {
    std::mutex lock;
    std::vector<BuiltInClass> classes{{CLSID_ShellDesktop, createDesktopFolder}};
};

ClassTable& classTable() {
    static ClassTable* table = new ClassTable;
    return *table;
}

} // namespace

HRESULT CoInitializeEx(void*, uint32_t model) {
    ThreadCom& com = threadCom;
    // A refused model leaves the count alone. With the same model, the first call gives S_OK and
    // the next S_FALSE, and both need a matching CoUninitialize.
    if (com.count > 0 && com.model != model) return RPC_E_CHANGED_MODE;
    com.model = model;
    return com.count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (threadCom.count > 0) --threadCom.count;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, uint32_t, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (threadCom.count == 0) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    ClassFactory create = nullptr;
    {
        ClassTable& table = classTable();
        std::lock_guard guard(table.lock);
        for (const BuiltInClass& c : table.classes)
            if (c.classId == classId) create = c.create;
    }
    // The table's lock is already released here, so a factory may itself call CoCreateInstance or
    // addBuiltInClass without deadlock.
    return create ? create(iid, object) : REGDB_E_CLASSNOTREG;
}

void addBuiltInClass(REFCLSID classId, ClassFactory create) {
    ClassTable& table = classTable();
    std::lock_guard guard(table.lock);
    // Keeps one entry per class id: adding a known id replaces its factory.
    for (BuiltInClass& c : table.classes)
        if (c.classId == classId) {
            c.create = create;
            return;
        }
    table.classes.push_back({classId, create});
}

void* CoTaskMemAlloc(std::size_t size) {
    return allocator().Alloc(size);
}

void CoTaskMemFree(void* block) {
    allocator().Free(block);
}

IMalloc* taskAllocator() {
    return &allocator();
}

} // namespace host
