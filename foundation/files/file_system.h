#pragma once
// Every use of the file system goes through the replaceable FileSystem held in fileSystemClass:
// the default, Win32FileSystem, calls the host layer's Win32-shaped file API; tests install an
// in-memory one. On top sit the file-handle functions, which raise the OSError subclasses of
// foundation/errors.h, and the existence tests, folder creation and deletion, environment
// expansion and the executable's own path.
#include <cstdint>

#include "foundation/core/modules.h"
#include "foundation/core/types.h"
#include "host/kernel/file_system.h"

namespace zt {

using FileHandle = int64_t;
using FindData = host::WIN32_FIND_DATAW;

// The operations an implementation supplies. An implementation keeps no per-call state of its
// own beyond the files it serves, and one instance stands for it in fileSystemClass.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Null module: the executable.
    virtual String moduleFileName(host::HMODULE module) = 0;
    virtual String currentDirectory() = 0;
    virtual bool setCurrentDirectory(const String& path) = 0;
    // A search handle, or -1 when nothing matches.
    virtual FileHandle findFirst(const String& pattern, FindData& data) = 0;
    virtual bool findNext(FileHandle search, FindData& data) = 0;
    virtual bool findClose(FileHandle search) = 0;
    // INVALID_FILE_ATTRIBUTES (0xFFFFFFFF) when the path does not exist.
    virtual uint32_t attributes(const String& path) = 0;
    virtual bool setAttributes(const String& path, uint32_t attributes) = 0;
    virtual bool createFolder(const String& path, host::SECURITY_ATTRIBUTES* security) = 0;
    virtual bool removeFolder(const String& path) = 0;
    // -1 (INVALID_HANDLE_VALUE) on failure.
    virtual FileHandle openFile(const String& name, uint32_t access, uint32_t share,
                                host::SECURITY_ATTRIBUTES* security, uint32_t creation, uint32_t flagsAndAttributes,
                                FileHandle templateFile) = 0;
    // Opens name, relative to folder, for reading without leaving the folder: no ".." step, no
    // absolute name, no symbolic link that leads outside (host::OpenFileBeneathW). -1 on failure.
    virtual FileHandle openFileBeneath(const String& folder, const String& name, uint32_t access, uint32_t share) = 0;
    // -1 on failure.
    virtual int64_t fileSize(FileHandle file) = 0;
    virtual bool closeHandle(FileHandle file) = 0;
    virtual bool deleteFile(const String& path) = 0;
    // The handle transfers are replaceable too, so that a test can give a file stream a short
    // write or a full disk. Origin 0 begin, 1 current, 2 end; -1 on failure.
    virtual int64_t seek(FileHandle file, int64_t distance, uint32_t origin) = 0;
    virtual bool setEndOfFile(FileHandle file) = 0;
    virtual bool read(FileHandle file, void* buffer, uint32_t count, uint32_t& countRead) = 0;
    virtual bool write(FileHandle file, const void* buffer, uint32_t count, uint32_t& countWritten) = 0;
    virtual bool copyFile(const String& source, const String& destination, bool failIfExists) = 0;
    // Puts replacement in the place of replaced in one step (replaced keeps its attributes).
    virtual bool replaceFile(const String& replaced, const String& replacement) = 0;

    // The high 32 bits of the file version, -1 when the file has none (no file has one here).
    static int32_t fileVersionHigh(const String& path);
    // The 8.3 short form of a path; there is none here, so result is the path's 8-bit form and
    // the answer false.
    static bool shortPathAnsi(const String& path, AnsiString& result);
};

class Win32FileSystem : public FileSystem {
public:
    String moduleFileName(host::HMODULE module) override;
    String currentDirectory() override;
    bool setCurrentDirectory(const String& path) override;
    FileHandle findFirst(const String& pattern, FindData& data) override;
    bool findNext(FileHandle search, FindData& data) override;
    bool findClose(FileHandle search) override;
    uint32_t attributes(const String& path) override;
    bool setAttributes(const String& path, uint32_t attributes) override;
    bool createFolder(const String& path, host::SECURITY_ATTRIBUTES* security) override;
    bool removeFolder(const String& path) override;
    FileHandle openFile(const String& name, uint32_t access, uint32_t share, host::SECURITY_ATTRIBUTES* security,
                        uint32_t creation, uint32_t flagsAndAttributes, FileHandle templateFile) override;
    FileHandle openFileBeneath(const String& folder, const String& name, uint32_t access, uint32_t share) override;
    int64_t fileSize(FileHandle file) override;
    bool closeHandle(FileHandle file) override;
    bool deleteFile(const String& path) override;
    int64_t seek(FileHandle file, int64_t distance, uint32_t origin) override;
    bool setEndOfFile(FileHandle file) override;
    bool read(FileHandle file, void* buffer, uint32_t count, uint32_t& countRead) override;
    bool write(FileHandle file, const void* buffer, uint32_t count, uint32_t& countWritten) override;
    bool copyFile(const String& source, const String& destination, bool failIfExists) override;
    bool replaceFile(const String& replaced, const String& replacement) override;
};

// The active implementation; a replacement set before any file is opened takes over every file
// operation. Win32FileSystem from the file-system module's start on.
extern FileSystem* fileSystemClass;
// The process's Win32FileSystem, for restoring it after a replacement.
FileSystem& win32FileSystem();
// Full path of the executable, and its folder with a trailing separator (the exe-path module).
extern String exePath;
extern String exeFolder;

// The file-handle functions: each raises its OSError subclass, built from the last error, when
// the operation fails.
// FileOpenError (code 0, the file name as message) when the file cannot be opened.
FileHandle openFileHandle(const String& name, uint32_t access, uint32_t share, uint32_t creation,
                          host::SECURITY_ATTRIBUTES* security = nullptr);
// FileSeekError.
int64_t seekFileHandle(FileHandle file, int64_t distance, uint32_t origin);
// FileSizeError.
int64_t fileHandleSize(FileHandle file);
// Sets the end of file at size and puts the position back where it was; FileOperationError.
void setFileHandleSize(FileHandle file, int64_t size);
// Sets the end of file at end, then moves to newPosition; FileOperationError.
void truncateFileHandle(FileHandle file, int64_t end, int64_t newPosition);
// Reads count bytes into buffer from index offset (the caller keeps offset + count within high);
// the bytes read. FileReadError.
int32_t readFileHandle(FileHandle file, uint8_t* buffer, int32_t high, int32_t offset, int32_t count);
// FileWriteError.
int32_t writeFileHandle(FileHandle file, const uint8_t* buffer, int32_t high, int32_t offset, int32_t count);
// FileOperationError.
void closeFileHandle(FileHandle file);
// Deletes a file, clearing its read-only attribute when that is what stops it; a missing file
// is no error. FileOperationError (code 0) with the error code and the name as message.
void forceDeleteFile(const String& name);

// The path's attributes with the critical-error box suppressed (INVALID_FILE_ATTRIBUTES when it
// does not exist).
uint32_t attributesQuietly(const String& path);
bool directoryExists(const String& path);
bool fileExists(const String& path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool forceDirectories(const String& path);
// Deletes a folder with everything inside it; symbolic links are removed, never followed.
bool deleteFolderTree(const String& path);
// The current folder, with or without one final separator.
String currentDirectory(bool withBackslash);
bool setCurrentDirectory(const String& path);
// %NAME% replaced by the environment's values.
String expandEnvironmentText(const String& text);
// The value of the variable named NAME or %NAME%; empty when it is not defined.
String environmentVariableValue(const String& text);

void startFileSystemModule();
void startExePathModule();
void stopExePathModule();

} // namespace zt
