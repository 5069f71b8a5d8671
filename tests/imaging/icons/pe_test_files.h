#pragma once
// PE files laid out by hand for the tests: a resource tree from nodes, wrapped in a file with
// the DOS stub's signature, the PE signature, a COFF header, an optional header and sections.
// The builder notes where each tagged node's bytes went, so that a test can damage them.
#include <map>
#include <string>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/types.h"
#include "tests/imaging/bmp/bmp_test_files.h"

namespace zt::test {

// A directory entry: named when the name is not empty, else by id; a sub-directory when it has
// children (or is marked one), else a leaf with data.
struct ResourceNode {
    uint32_t id = 0;
    std::u16string name;
    std::vector<ResourceNode> children;
    bool directory = false;
    Bytes data;
    uint32_t codePage = 0;
    std::string tag;

    bool isDirectory() const { return directory || !children.empty(); }
};

inline ResourceNode resourceDirectory(uint32_t id, std::vector<ResourceNode> children, std::string tag = {}) {
    ResourceNode n;
    n.id = id;
    n.children = std::move(children);
    n.directory = true;
    n.tag = std::move(tag);
    return n;
}

inline ResourceNode namedDirectory(std::u16string name, std::vector<ResourceNode> children, std::string tag = {}) {
    ResourceNode n = resourceDirectory(0, std::move(children), std::move(tag));
    n.name = std::move(name);
    return n;
}

inline ResourceNode resourceLeaf(uint32_t id, Bytes data, std::string tag = {}, uint32_t codePage = 1252) {
    ResourceNode n;
    n.id = id;
    n.data = std::move(data);
    n.codePage = codePage;
    n.tag = std::move(tag);
    return n;
}

// The standard three levels: type, name, language 1033.
inline ResourceNode resourceOf(uint32_t type, std::vector<std::pair<uint32_t, Bytes>> named, std::string tag = {}) {
    ResourceNode t = resourceDirectory(type, {});
    for (auto& [id, data] : named)
        t.children.push_back(resourceDirectory(id, {resourceLeaf(1033, std::move(data), tag + std::to_string(id))}));
    return t;
}

struct ResourceSection {
    Bytes bytes;
    // By tag, offsets from the section's start: of the node's 8-byte directory entry, of its
    // name, and of a leaf's 16-byte data entry.
    std::map<std::string, uint32_t> entryAt;
    std::map<std::string, uint32_t> nameAt;
    std::map<std::string, uint32_t> dataEntryAt;

    void putAt(uint32_t offset, uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
};

// Directories first (depth first), then the names, the data entries and the data.
inline ResourceSection buildResourceSection(const ResourceNode& root, uint32_t sectionAddress) {
    std::vector<const ResourceNode*> directories;
    std::vector<const ResourceNode*> named;
    std::vector<const ResourceNode*> leaves;
    std::map<const ResourceNode*, uint32_t> place;
    uint32_t size = 0;
    auto visit = [&](auto&& self, const ResourceNode& n) -> void {
        directories.push_back(&n);
        place[&n] = size;
        size += 16 + 8 * static_cast<uint32_t>(n.children.size());
        bool idSeen = false;
        for (const ResourceNode& c : n.children) {
            ZT_ASSERT(c.name.empty() || !idSeen, "named entries come before id entries");
            idSeen = idSeen || c.name.empty();
            if (!c.name.empty()) named.push_back(&c);
            if (c.isDirectory())
                self(self, c);
            else
                leaves.push_back(&c);
        }
    };
    visit(visit, root);
    std::map<const ResourceNode*, uint32_t> nameOffset, dataEntryOffset, dataOffset;
    for (const ResourceNode* n : named) {
        nameOffset[n] = size;
        size += 2 + 2 * static_cast<uint32_t>(n->name.size());
    }
    size = (size + 3) & ~3u;
    for (const ResourceNode* n : leaves) {
        dataEntryOffset[n] = size;
        size += 16;
    }
    for (const ResourceNode* n : leaves) {
        dataOffset[n] = size;
        size += static_cast<uint32_t>(n->data.size());
    }

    ResourceSection s;
    Bytes& out = s.bytes;
    for (const ResourceNode* d : directories) {
        uint32_t namedCount = 0;
        for (const ResourceNode& c : d->children) namedCount += c.name.empty() ? 0 : 1;
        putLe(out, 0, 4);                               // characteristics
        putLe(out, 0, 4);                               // time stamp
        putLe(out, 0, 4);                               // versions
        putLe(out, namedCount, 2);                      // named entries
        putLe(out, d->children.size() - namedCount, 2); // id entries
        for (const ResourceNode& c : d->children) {
            if (!c.tag.empty()) s.entryAt[c.tag] = static_cast<uint32_t>(out.size());
            putLe(out, c.name.empty() ? c.id : (0x80000000u | nameOffset[&c]), 4);
            putLe(out, c.isDirectory() ? (0x80000000u | place[&c]) : dataEntryOffset[&c], 4);
        }
    }
    for (const ResourceNode* n : named) {
        if (!n->tag.empty()) s.nameAt[n->tag] = static_cast<uint32_t>(out.size());
        putLe(out, n->name.size(), 2);
        for (char16_t c : n->name) putLe(out, c, 2);
    }
    out.resize((out.size() + 3) & ~std::size_t(3), 0);
    for (const ResourceNode* n : leaves) {
        if (!n->tag.empty()) s.dataEntryAt[n->tag] = static_cast<uint32_t>(out.size());
        putLe(out, sectionAddress + dataOffset[n], 4); // data address
        putLe(out, n->data.size(), 4);                 // size
        putLe(out, n->codePage, 4);                    // code page
        putLe(out, 0, 4);                              // reserved
    }
    for (const ResourceNode* n : leaves) out.insert(out.end(), n->data.begin(), n->data.end());
    return s;
}

struct PeSection {
    std::string name;
    uint32_t virtualAddress = 0x2000;
    Bytes data;
};

struct PeLayout {
    // 0x10B: the 32-bit optional header, 0x20B the 64-bit one, 0: none.
    uint16_t optionalMagic = 0x20B;
    uint32_t sectionAlignment = 0x1000;
    uint32_t fileAlignment = 0x200;
    uint32_t peOffset = 0x80;
};

// The sections' data follow the headers in order, each at a multiple of 0x200.
inline Bytes peFile(const std::vector<PeSection>& sections, const PeLayout& layout = {}) {
    Bytes out(layout.peOffset, 0);
    out[0] = 'M';
    out[1] = 'Z';
    for (int i = 0; i < 4; ++i) out[0x3C + i] = static_cast<uint8_t>(layout.peOffset >> (8 * i));
    out.insert(out.end(), {'P', 'E', 0, 0});
    const uint16_t optionalSize = layout.optionalMagic == 0 ? 0 : layout.optionalMagic == 0x10B ? 224 : 240;
    putLe(out, 0x8664, 2);          // machine
    putLe(out, sections.size(), 2); // sections
    putLe(out, 0, 4);               // time stamp
    putLe(out, 0, 4);               // symbol table
    putLe(out, 0, 4);               // symbols
    putLe(out, optionalSize, 2);    // optional-header size
    putLe(out, 0x22, 2);            // characteristics
    if (optionalSize) {
        Bytes optional(optionalSize, 0);
        for (int i = 0; i < 2; ++i) optional[i] = static_cast<uint8_t>(layout.optionalMagic >> (8 * i));
        for (int i = 0; i < 4; ++i) optional[32 + i] = static_cast<uint8_t>(layout.sectionAlignment >> (8 * i));
        for (int i = 0; i < 4; ++i) optional[36 + i] = static_cast<uint8_t>(layout.fileAlignment >> (8 * i));
        out.insert(out.end(), optional.begin(), optional.end());
    }
    uint32_t raw = static_cast<uint32_t>((out.size() + 40 * sections.size() + 0x1FF) & ~std::size_t(0x1FF));
    for (const PeSection& s : sections) {
        Bytes name(8, 0);
        std::copy_n(s.name.begin(), std::min<std::size_t>(s.name.size(), 8), name.begin());
        out.insert(out.end(), name.begin(), name.end());
        putLe(out, s.data.size(), 4);    // virtual size
        putLe(out, s.virtualAddress, 4); // virtual address
        putLe(out, s.data.size(), 4);    // raw data size
        putLe(out, raw, 4);              // raw data pointer
        putLe(out, 0, 4);                // relocations
        putLe(out, 0, 4);                // line numbers
        putLe(out, 0, 4);                // their counts
        putLe(out, 0x40000040, 4);       // characteristics
        raw = static_cast<uint32_t>((raw + s.data.size() + 0x1FF) & ~std::size_t(0x1FF));
    }
    for (const PeSection& s : sections) {
        out.resize((out.size() + 0x1FF) & ~std::size_t(0x1FF), 0);
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    return out;
}

} // namespace zt::test
