#pragma once
// A stream over an open file handle of the replaceable file system (foundation/file_system.h).
// Failures of the operations on an open stream arrive as the stream error of the operation,
// carrying the system's message; opening and closing raise the file errors themselves.
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"

namespace zt {

class FileStream : public Stream {
public:
    // A closed stream.
    static Ref<FileStream> create();
    static Ref<FileStream> createAndOpen(const String& name, uint32_t access, uint32_t share, uint32_t creation);

    // Opens name, relative to folder, for reading (sharing reading) without leaving the folder
    // (FileSystem::openFileBeneath). Null with the system's error code in error when it cannot.
    static Ref<FileStream> openBeneath(const String& folder, const String& name, uint32_t& error);

    // Closes any open handle first; FileOpenError (the file name as message) leaves it closed.
    void open(const String& name, uint32_t access, uint32_t share, uint32_t creation);
    // Nothing when closed; the stream is closed afterwards even when FileOperationError passes.
    void close();
    bool isOpen() const { return handle_ != -1; }
    const String& fileName() const { return fileName_; }
    uint32_t access() const { return access_; }
    uint32_t share() const { return share_; }

    int64_t position() override;
    // Positions past the end are allowed: a later write extends the file.
    void seek(int64_t position) override;
    int64_t size() override;
    // The position stays where it was, even past the new end.
    void setSize(int64_t size) override;
    // Empties an open file; nothing when closed.
    void clear() override;
    // Returns the bytes written; a write that takes fewer bytes than were read raises
    // StreamWriteError. A closed stream copies nothing.
    int64_t copyFrom(Stream& source, int64_t count) override;

protected:
    FileStream() = default;
    void teardown() override;
    int32_t readBytes(uint8_t* buffer, int32_t offset, int32_t count) override;
    int32_t writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) override;

private:
    int64_t handle_ = -1;
    uint32_t access_ = 0;
    uint32_t share_ = 0;
    String fileName_;
};

// Null when the file does not exist or cannot be opened for reading (sharing reading only).
Ref<FileStream> openFileForReading(const String& name);
// Read and write access, sharing reading; truncate empties an existing file, otherwise it keeps
// its content with the position at 0. Null when the file cannot be opened.
Ref<FileStream> createFileForWriting(const String& name, bool truncate);
// Writes all of source into a new file of that name; false on any failure. The source keeps its
// position.
bool saveStreamToFile(Stream& source, const String& name);

} // namespace zt
