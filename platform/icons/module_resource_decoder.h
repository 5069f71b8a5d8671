#pragma once
// The window system's reader of PE resources, over PeResourceReader: icon groups rebuilt into
// icon files, and strings of the string table. The file is only read, never loaded as code.
#include "host/winsys/module_resources.h"

namespace zt {

class ModuleResourceDecoder : public host::ModuleResourceReader {
public:
    int32_t iconGroupCount(const uint8_t* data, std::size_t size) override;
    bool iconGroup(const uint8_t* data, std::size_t size, int32_t index, std::vector<uint8_t>& iconFile) override;
    bool string(const uint8_t* data, std::size_t size, uint32_t id, std::u16string& text) override;
};

} // namespace zt
