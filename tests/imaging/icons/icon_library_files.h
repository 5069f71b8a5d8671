#pragma once
// Icon libraries built in the tests: PE files whose icon groups each hold square 32-bit icons
// of one colour, so that a test tells by a pixel which group it got, and an optional string
// table; and the files written where the icon service looks for them.
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/types.h"
#include "tests/imaging/icons/icon_test_files.h"
#include "tests/imaging/icons/pe_test_files.h"

namespace zt::test {

struct LibraryIcon {
    int32_t side = 16;
    // As a 32-bit value: alpha, red, green, blue.
    uint32_t bgra = 0xFF000000;
};

struct LibraryGroup {
    uint32_t id = 1;
    std::vector<LibraryIcon> icons;
};

// The group resource: header, then per icon its directory fields and the id of its icon.
inline Bytes groupResource(const std::vector<LibraryIcon>& icons, uint32_t firstIconId) {
    Bytes out;
    putLe(out, 0, 2);            // reserved
    putLe(out, 1, 2);            // icons
    putLe(out, icons.size(), 2); // count
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const auto side = static_cast<uint8_t>(icons[i].side >= 256 ? 0 : icons[i].side);
        out.insert(out.end(), {side, side, 0, 0}); // width, height, colours, reserved
        putLe(out, 1, 2);                          // planes
        putLe(out, 32, 2);                         // bit count
        putLe(out, iconImage32(icons[i].side, icons[i].side, icons[i].bgra).size(), 4);
        putLe(out, firstIconId + i, 2); // the icon's id
    }
    return out;
}

// String id s in block s / 16 + 1 at place s % 16.
inline std::vector<std::pair<uint32_t, Bytes>> stringBlocks(const std::map<uint32_t, std::u16string>& strings) {
    std::map<uint32_t, std::vector<std::u16string>> blocks;
    for (const auto& [id, text] : strings) {
        std::vector<std::u16string>& block = blocks[id / 16 + 1];
        block.resize(16);
        block[id % 16] = text;
    }
    std::vector<std::pair<uint32_t, Bytes>> out;
    for (const auto& [block, texts] : blocks) {
        Bytes data;
        for (const std::u16string& text : texts) {
            putLe(data, text.size(), 2); // length
            for (char16_t c : text) putLe(data, c, 2);
        }
        out.emplace_back(block, data);
    }
    return out;
}

// The groups in resource order as given; icons numbered from 1 across all groups.
inline Bytes iconLibraryFile(const std::vector<LibraryGroup>& groups,
                             const std::map<uint32_t, std::u16string>& strings = {}) {
    std::vector<std::pair<uint32_t, Bytes>> icons, groupData;
    uint32_t iconId = 1;
    for (const LibraryGroup& g : groups) {
        groupData.emplace_back(g.id, groupResource(g.icons, iconId));
        for (const LibraryIcon& icon : g.icons)
            icons.emplace_back(iconId++, iconImage32(icon.side, icon.side, icon.bgra));
    }
    std::vector<ResourceNode> types{resourceOf(3, icons)};
    if (!strings.empty()) types.push_back(resourceOf(6, stringBlocks(strings)));
    types.push_back(resourceOf(14, groupData));
    constexpr uint32_t sectionAddress = 0x2000;
    return peFile({{".rsrc", sectionAddress, buildResourceSection(resourceDirectory(0, types), sectionAddress).bytes}});
}

// A library of groups with one 16-pixel icon each, of the given ids and colours.
inline Bytes singleIconLibrary(const std::vector<std::pair<uint32_t, uint32_t>>& idsAndColours) {
    std::vector<LibraryGroup> groups;
    for (const auto& [id, bgra] : idsAndColours) groups.push_back({id, {{16, bgra}}});
    return iconLibraryFile(groups);
}

inline void writeFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zt::test
