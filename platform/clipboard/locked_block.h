#pragma once
// A global memory block locked for a scope, with the bytes it holds; reads of clipboard data
// stay inside them.
#include <cstddef>
#include <cstdint>

#include "host/kernel/global_memory.h"

namespace zt {

class LockedBlock {
public:
    explicit LockedBlock(host::HGLOBAL block)
        : block_(block)
        , size_(host::GlobalSize(block))
        , data_(static_cast<uint8_t*>(host::GlobalLock(block))) {}
    ~LockedBlock() {
        if (data_) host::GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    // Null when the block could not be locked.
    uint8_t* data() const { return data_; }
    std::size_t size() const { return data_ ? size_ : 0; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    host::HGLOBAL block_;
    std::size_t size_;
    uint8_t* data_;
};

} // namespace zt
