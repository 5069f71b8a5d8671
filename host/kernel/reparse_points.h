#pragma once
// Folders and symbolic links opened as objects (CreateFileW with backup semantics or
// open-reparse-point), and the reparse data of such a link in Win32 shape: a symbolic link
// reads as a symlink reparse buffer whose names are the link's target.
#include <cstdint>

#include "host/kernel/files.h"

namespace host {

struct OVERLAPPED;

constexpr uint32_t FSCTL_GET_REPARSE_POINT = 0x900A8;
constexpr uint32_t IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003;
constexpr uint32_t IO_REPARSE_TAG_SYMLINK = 0xA000000C;
constexpr uint32_t SYMLINK_FLAG_RELATIVE = 1;
constexpr uint32_t MAXIMUM_REPARSE_DATA_BUFFER_SIZE = 16384;

// The fixed part of a symlink reparse buffer; the path buffer follows, the substitute and print
// names at their byte offsets in it.
struct SymbolicLinkReparseHeader {
    uint32_t reparseTag;
    uint16_t reparseDataLength;
    uint16_t reserved;
    uint16_t substituteNameOffset;
    uint16_t substituteNameLength;
    uint16_t printNameOffset;
    uint16_t printNameLength;
    uint32_t flags;
};
static_assert(sizeof(SymbolicLinkReparseHeader) == 20);

// CreateFileW's path for the two flags: a symbolic link itself (open-reparse-point) or a folder
// (backup semantics) opens as an object handle; notAnObject when the path is an ordinary file,
// which opens as usual. INVALID_HANDLE_VALUE with a last error when the path is missing.
constexpr HANDLE notAnObject = -2;
HANDLE openFileObject(const char16_t* name, uint32_t flagsAndAttributes);

// FSCTL_GET_REPARSE_POINT only: ERROR_NOT_A_REPARSE_POINT for anything but a link opened as
// itself, ERROR_MORE_DATA (with the bytes that fit) when the buffer is too small for the names,
// ERROR_INSUFFICIENT_BUFFER when not even the fixed part fits. Other codes: ERROR_INVALID_FUNCTION.
bool DeviceIoControl(HANDLE device, uint32_t controlCode, const void* inBuffer, uint32_t inSize, void* outBuffer,
                     uint32_t outSize, uint32_t* bytesReturned, OVERLAPPED* overlapped);

} // namespace host
