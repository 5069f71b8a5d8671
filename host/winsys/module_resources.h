#pragma once
// Executables and libraries read as data: LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE or
// LOAD_LIBRARY_AS_IMAGE_RESOURCE reads the file's bytes and never runs or maps anything in it,
// and LoadStringW reads the string table of such a module. This layer parses no file format:
// the resources go through the one ModuleResourceReader the program installs; without one no
// file loads as data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/kernel/resources.h"
#include "host/winsys/types.h"

namespace host {

constexpr uint32_t LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr uint32_t LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;

// Reads the resources of PE files for this layer.
class ModuleResourceReader {
public:
    virtual ~ModuleResourceReader() = default;
    // The number of icon groups of a PE file; -1 for bytes that are no PE file.
    virtual int32_t iconGroupCount(const uint8_t* data, std::size_t size) = 0;
    // The icon group at an ordinal (0 and up, in resource order) or with the id -index, rebuilt
    // as the bytes of an icon file; false when there is none.
    virtual bool iconGroup(const uint8_t* data, std::size_t size, int32_t index, std::vector<uint8_t>& iconFile) = 0;
    // String id of the string table; false when the file has none (an empty string counts as none).
    virtual bool string(const uint8_t* data, std::size_t size, uint32_t id, std::u16string& text) = 0;
};

// Installs the reader (null: none) and answers the previous one; the caller keeps ownership.
ModuleResourceReader* setModuleResourceReader(ModuleResourceReader* reader);
ModuleResourceReader* moduleResourceReader();

// A file loaded as data is held in memory until it is freed; files larger than this are refused.
constexpr uint32_t maxDataModuleBytes = 256u << 20;

// With either data flag: 0 with ERROR_BAD_EXE_FORMAT for a file that is no PE file, or the error
// of reading it. Without one: LoadLibraryW. The reserved file handle must be 0.
HMODULE LoadLibraryExW(const char16_t* name, uintptr_t file, uint32_t flags);
// A module loaded as data; false when the handle is none. FreeLibrary frees them too.
bool freeDataModule(HMODULE module);
bool isDataModule(HMODULE module);

// The string with that id of a module loaded as data: copied into the buffer (cut to size - 1
// units and terminated) with its length answered, or with a size of 0 a read-only pointer to the
// string itself (valid while the module is loaded, not terminated) stored where buffer points.
// 0 with ERROR_RESOURCE_NAME_NOT_FOUND for a string the module does not hold (only modules
// loaded as data hold strings here).
int32_t LoadStringW(HINSTANCE instance, UINT id, char16_t* buffer, int32_t size);

} // namespace host
