/*
 * Converts between paths, lists of names and item lists. An item is a 16-bit byte size, which
 * counts itself, followed by the name's UTF-16 units without a terminator; a size of zero ends the
 * list. makeItemIdList writes this form and itemNames reads it back, refusing names that could not
 * be a path segment, while pathSegments and pathBelow split and join the text.
 */
#include "host/shell/item_id_lists.h"

#include <cstring>

namespace host {

namespace {

// Copied bytewise, so the address need not be aligned for a uint16_t.
uint16_t readSize(const uint8_t* at) {
    uint16_t size;
    std::memcpy(&size, at, sizeof size);
    return size;
}

// The most UTF-16 units an item's u16 size leaves room for.
constexpr std::size_t longestItemName = (0xFFFF - 2) / 2;

bool validName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (const char16_t c : name)
        if (c == u'/' || c == 0) return false;
    return true;
}

} // namespace

bool itemNames(const ITEMIDLIST* list, std::vector<std::u16string>& names) {
    names.clear();
    if (!list) return false;
    const auto* at = reinterpret_cast<const uint8_t*>(list);
    // For "ab" the size is 6: two bytes of size, two units, and the next item 6 bytes on. The
    // list's length is not known here, so the ending zero must be present.
    for (uint16_t size = readSize(at); size != 0; at += size, size = readSize(at)) {
        if (size < 2 || size % 2 != 0) return false;
        std::u16string name((size - 2) / 2, u'\0');
        std::memcpy(name.data(), at + 2, size - 2u);
        // On false, names may still hold the items before the refused one.
        if (!validName(name)) return false;
        names.push_back(std::move(name));
    }
    return true;
}

ITEMIDLIST* makeItemIdList(const std::vector<std::u16string>& names) {
    std::vector<uint8_t> bytes;
    for (const std::u16string& name : names) {
        // 32766 units give a size of 65534; one more would overflow the uint16_t.
        if (name.size() > longestItemName) return nullptr;
        const auto size = static_cast<uint16_t>(2 + name.size() * 2);
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, &size, sizeof size);
        std::memcpy(bytes.data() + at + 2, name.data(), name.size() * 2);
    }
    // The ending zero size; without names the list is just these two bytes.
    bytes.resize(bytes.size() + 2, 0);
    void* block = CoTaskMemAlloc(bytes.size());
    if (block) std::memcpy(block, bytes.data(), bytes.size());
    return static_cast<ITEMIDLIST*>(block);
}

std::vector<std::u16string> pathSegments(const std::u16string& path, bool backslashSeparates) {
    std::vector<std::u16string> names;
    std::u16string name;
    for (const char16_t c : path) {
        if (c != u'/' && (c != u'\\' || !backslashSeparates)) {
            name += c;
        } else if (!name.empty()) {
            // Runs of separators add no empty names: "/a//b/" gives a and b.
            names.push_back(std::move(name));
            name.clear();
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

std::u16string pathBelow(const std::u16string& folder, const std::vector<std::u16string>& names) {
    std::u16string path = folder;
    // folder comes without a trailing separator: "/x" with a and b gives "/x/a/b", and an empty
    // folder gives "/a/b".
    for (const std::u16string& name : names) path += u'/' + name;
    return path;
}

} // namespace host
