#pragma once
// Sets of code points as pages of 256: a bitmap per page that holds some of them, one shared page
// for every page that is full from the start, nothing for a page with none.
#include <cstdint>
#include <vector>

#include "foundation/core/ref_counted_object.h"

namespace zt {

constexpr int32_t codePointPageSize = 256;

class CodePointPage : public RefCountedObject {
public:
    // index 0..255 within the page.
    virtual bool contains(int32_t index) const;
    // Sets the bits from..to (inclusive, 0..255).
    void addRange(int32_t from, int32_t to);

private:
    uint64_t bits_[codePointPageSize / 64] = {};
};

// Every code point of the page; one instance is shared for the whole run.
class FullCodePointPage : public CodePointPage {
public:
    bool contains(int32_t) const override { return true; }
};

// The shared full page (no reference added); made by the module start, released by its end.
FullCodePointPage* sharedFullCodePointPage();
void makeSharedFullCodePointPage();
void releaseSharedFullCodePointPage();

class CodePointSet : public RefCountedObject {
public:
    // Inclusive; first > last adds nothing.
    void addRange(uint32_t first, uint32_t last);
    void addPageRange(int32_t page, int32_t from, int32_t to);
    bool contains(uint32_t codePoint) const;
    // The page's entry (null for none) and the room of the page array.
    CodePointPage* page(int32_t index) const;
    int32_t capacity() const { return static_cast<int32_t>(pages_.size()); }

protected:
    void teardown() override;

private:
    std::vector<CodePointPage*> pages_;
};

} // namespace zt
