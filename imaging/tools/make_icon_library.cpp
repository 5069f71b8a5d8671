// Packs the program's icon files into its icon library: a resource-only 64-bit PE file whose
// ".rsrc" section holds each icon file's images as single icons (type 3), one icon group per
// file (type 14) under the id the list gives it, and a string table (type 6) with each group's
// display name under the same id. No code, no imports: the file is only ever read as data.
//
// make_icon_library LIST FOLDER OUTPUT: LIST has lines "id file display name" ('#' starts a
// comment line), the files lie in FOLDER. The output is the same for the same input.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t iconType = 3;
constexpr uint32_t stringType = 6;
constexpr uint32_t groupType = 14;
constexpr uint32_t language = 1033;
constexpr uint32_t fileAlignment = 0x200;
constexpr uint32_t sectionAlignment = 0x1000;
constexpr uint32_t sectionAddress = 0x1000;
constexpr uint32_t peOffset = 0x80;
constexpr uint16_t optionalHeaderSize = 240;
constexpr uint32_t dataDirectories = 16;
constexpr uint32_t resourceDirectory = 2;
constexpr uint32_t stringsPerBlock = 16;

void put(Bytes& out, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putAt(Bytes& out, std::size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t align(uint32_t value, uint32_t to) {
    return (value + to - 1) / to * to;
}

uint32_t le(const Bytes& b, std::size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

struct IconImage {
    uint8_t width, height, colorCount;
    uint16_t planes, bitCount;
    Bytes data;
};

struct Group {
    uint32_t id;
    std::vector<IconImage> images;
    std::string name;
};

// The images of an icon file with their directory fields; false for a file that is not one.
bool readIconFile(const std::string& path, std::vector<IconImage>& images) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 6 || le(file, 0, 2) != 0 || le(file, 2, 2) != 1) return false;
    const uint32_t count = le(file, 4, 2);
    if (count == 0 || file.size() < 6 + 16 * std::size_t(count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t e = 6 + 16 * std::size_t(i);
        const uint32_t size = le(file, e + 8, 4);
        const uint32_t offset = le(file, e + 12, 4);
        if (offset > file.size() || size > file.size() - offset) return false;
        images.push_back({file[e], file[e + 1], file[e + 2], static_cast<uint16_t>(le(file, e + 4, 2)),
                          static_cast<uint16_t>(le(file, e + 6, 2)),
                          Bytes(file.begin() + offset, file.begin() + offset + size)});
    }
    return true;
}

// One resource of the tree: its data, by type and then by id, in one language.
using Tree = std::map<uint32_t, std::map<uint32_t, Bytes>>;

Bytes groupData(const Group& group, uint32_t firstIconId) {
    Bytes out;
    put(out, 0, 2);                   // reserved
    put(out, 1, 2);                   // icons
    put(out, group.images.size(), 2); // count
    for (std::size_t i = 0; i < group.images.size(); ++i) {
        const IconImage& image = group.images[i];
        out.insert(out.end(), {image.width, image.height, image.colorCount, 0});
        put(out, image.planes, 2);
        put(out, image.bitCount, 2);
        put(out, image.data.size(), 4); // bytes in resource
        put(out, firstIconId + i, 2);   // the single icon's id
    }
    return out;
}

// Blocks of 16 strings: string id s lies in block s / 16 + 1 at place s % 16, each a length and
// its UTF-16 units (names are ASCII here), missing ones of length 0.
void addStrings(Tree& tree, const std::vector<Group>& groups) {
    std::map<uint32_t, std::vector<std::string>> blocks;
    for (const Group& g : groups) {
        std::vector<std::string>& block = blocks[g.id / stringsPerBlock + 1];
        block.resize(stringsPerBlock);
        block[g.id % stringsPerBlock] = g.name;
    }
    for (const auto& [id, names] : blocks) {
        Bytes data;
        for (const std::string& name : names) {
            put(data, name.size(), 2);
            for (char c : name) put(data, static_cast<uint8_t>(c), 2);
        }
        tree[stringType][id] = data;
    }
}

// Directories (root, types, names, languages), then the data entries, then the data; every
// directory lists its entries by ascending id, as the system's lookups expect.
Bytes resourceSection(const Tree& tree) {
    uint32_t directoryBytes = 16 + 8 * static_cast<uint32_t>(tree.size());
    uint32_t leaves = 0;
    for (const auto& [type, names] : tree) {
        directoryBytes += 16 + 8 * static_cast<uint32_t>(names.size());
        directoryBytes += static_cast<uint32_t>(names.size()) * (16 + 8);
        leaves += static_cast<uint32_t>(names.size());
    }
    const uint32_t dataEntriesAt = directoryBytes;
    uint32_t dataAt = dataEntriesAt + 16 * leaves;

    Bytes out;
    auto directory = [&](std::size_t entries) {
        put(out, 0, 4);       // characteristics
        put(out, 0, 4);       // time stamp
        put(out, 0, 4);       // versions
        put(out, 0, 2);       // named entries
        put(out, entries, 2); // id entries
    };
    // Offsets of the type directories, then of each type's name directories and language
    // directories, in the order they are written.
    directory(tree.size());
    uint32_t next = 16 + 8 * static_cast<uint32_t>(tree.size());
    for (const auto& [type, names] : tree) {
        put(out, type, 4);
        put(out, 0x80000000u | next, 4);
        next += 16 + 8 * static_cast<uint32_t>(names.size()) + static_cast<uint32_t>(names.size()) * 24;
    }
    uint32_t leaf = 0;
    for (const auto& [type, names] : tree) {
        const uint32_t typeAt = static_cast<uint32_t>(out.size());
        directory(names.size());
        uint32_t languageAt = typeAt + 16 + 8 * static_cast<uint32_t>(names.size());
        for (const auto& entry : names) {
            put(out, entry.first, 4);
            put(out, 0x80000000u | languageAt, 4);
            languageAt += 24;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            directory(1);
            put(out, language, 4);
            put(out, dataEntriesAt + 16 * leaf++, 4);
        }
    }
    Bytes data;
    for (const auto& [type, names] : tree)
        for (const auto& entry : names) {
            dataAt = align(dataAt, 8);
            put(out, sectionAddress + dataAt, 4); // data address
            put(out, entry.second.size(), 4);     // size
            put(out, 0, 4);                       // code page
            put(out, 0, 4);                       // reserved
            data.resize(dataAt - dataEntriesAt - 16 * leaves, 0);
            data.insert(data.end(), entry.second.begin(), entry.second.end());
            dataAt += static_cast<uint32_t>(entry.second.size());
        }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes peFile(const Bytes& section) {
    Bytes out(peOffset, 0);
    out[0] = 'M';
    out[1] = 'Z';
    putAt(out, 0x3C, peOffset, 4);
    out.insert(out.end(), {'P', 'E', 0, 0});
    put(out, 0x8664, 2);             // machine: x64
    put(out, 1, 2);                  // sections
    put(out, 0, 4);                  // time stamp: none, for the same bytes on every build
    put(out, 0, 4);                  // symbol table
    put(out, 0, 4);                  // symbols
    put(out, optionalHeaderSize, 2); // optional-header size
    put(out, 0x2022, 2);             // executable image, large addresses, library

    const uint32_t headers = align(peOffset + 4 + 20 + optionalHeaderSize + 40, fileAlignment);
    const uint32_t raw = align(static_cast<uint32_t>(section.size()), fileAlignment);
    const uint32_t image = sectionAddress + align(static_cast<uint32_t>(section.size()), sectionAlignment);
    put(out, 0x20B, 2);          // PE32+
    put(out, 0, 2);              // linker version
    put(out, 0, 4);              // code size
    put(out, raw, 4);            // initialised data size
    put(out, 0, 4);              // uninitialised data size
    put(out, 0, 4);              // entry point: none
    put(out, 0, 4);              // code base
    put(out, 0x180000000ull, 8); // image base
    put(out, sectionAlignment, 4);
    put(out, fileAlignment, 4);
    put(out, 6, 2); // operating system version
    put(out, 0, 2);
    put(out, 0, 4); // image version
    put(out, 6, 2); // subsystem version
    put(out, 0, 2);
    put(out, 0, 4);        // reserved
    put(out, image, 4);    // image size
    put(out, headers, 4);  // headers size
    put(out, 0, 4);        // checksum
    put(out, 2, 2);        // subsystem: windows
    put(out, 0x0160, 2);   // relocatable, high entropy, no-execute compatible
    put(out, 0x100000, 8); // stack reserve
    put(out, 0x1000, 8);   // stack commit
    put(out, 0x100000, 8); // heap reserve
    put(out, 0x1000, 8);   // heap commit
    put(out, 0, 4);        // loader flags
    put(out, dataDirectories, 4);
    for (uint32_t i = 0; i < dataDirectories; ++i) {
        put(out, i == resourceDirectory ? sectionAddress : 0, 4);
        put(out, i == resourceDirectory ? section.size() : 0, 4);
    }

    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    out.insert(out.end(), name, name + 8);
    put(out, section.size(), 4); // virtual size
    put(out, sectionAddress, 4); // virtual address
    put(out, raw, 4);            // raw data size
    put(out, headers, 4);        // raw data pointer
    put(out, 0, 4);              // relocations
    put(out, 0, 4);              // line numbers
    put(out, 0, 4);              // their counts
    put(out, 0x40000040, 4);     // initialised data, readable
    out.resize(headers, 0);
    out.insert(out.end(), section.begin(), section.end());
    out.resize(headers + raw, 0);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon_library LIST FOLDER OUTPUT\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    std::vector<Group> groups;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Group g;
        std::string file;
        const auto sameId = [&](const Group& other) { return other.id == g.id; };
        if (!(fields >> g.id >> file) || g.id == 0 || g.id > 0xFFFF ||
            std::any_of(groups.begin(), groups.end(), sameId)) {
            std::fprintf(stderr, "make_icon_library: bad line: %s\n", line.c_str());
            return 1;
        }
        std::getline(fields >> std::ws, g.name);
        if (!readIconFile(std::string(argv[2]) + "/" + file, g.images)) {
            std::fprintf(stderr, "make_icon_library: not an icon file: %s\n", file.c_str());
            return 1;
        }
        groups.push_back(std::move(g));
    }
    Tree tree;
    uint32_t iconId = 1;
    for (const Group& g : groups) {
        if (iconId + g.images.size() > 0xFFFF) {
            std::fprintf(stderr, "make_icon_library: more icons than 16-bit ids\n");
            return 1;
        }
        tree[groupType][g.id] = groupData(g, iconId);
        for (const IconImage& image : g.images) tree[iconType][iconId++] = image.data;
    }
    addStrings(tree, groups);
    const Bytes file = peFile(resourceSection(tree));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out.good() ? 0 : 1;
}
