#pragma once
// The enumerations the shell hands out over a list of names taken when they were made: Next gives
// one item per name from the current position (an item that cannot be made ends the batch), Skip
// moves at most to the end, Reset goes back to the start, and Clone copies list and position.
// Derived supplies the item (Item* make(const std::u16string&)) and a (names, position)
// constructor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/shell/com.h"
#include "host/shell/com_object.h"

namespace host {

template <typename Derived, typename Interface, typename Item> class NameEnumeration : public ComObject<Interface> {
public:
    HRESULT Next(uint32_t count, Item** items, uint32_t* fetched) override {
        if (!items || (count > 1 && !fetched)) return E_POINTER;
        uint32_t done = 0;
        while (done < count && next_ < names_.size()) {
            Item* item = static_cast<Derived*>(this)->make(names_[next_]);
            if (!item) break;
            items[done++] = item;
            ++next_;
        }
        if (fetched) *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(uint32_t count) override {
        const std::size_t left = names_.size() - next_;
        next_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT Clone(Interface** copy) override {
        if (!copy) return E_POINTER;
        *copy = new Derived(names_, next_);
        return S_OK;
    }

protected:
    NameEnumeration(std::vector<std::u16string> names, std::size_t next)
        : names_(std::move(names))
        , next_(next) {}

private:
    std::vector<std::u16string> names_;
    std::size_t next_;
};

} // namespace host
