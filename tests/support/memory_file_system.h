#pragma once
// A FileSystem in memory for tests: folders, files and handles with share modes and the
// read-only attribute as Windows treats them (a read-only file refuses writing and deletion),
// and failures on demand: an operation refused with a chosen error, writes cut short, a disk
// that fills up. Install it with MemoryFileSystem::Installation for the length of a test.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/files/file_system.h"

namespace zt::test {

class MemoryFileSystem : public FileSystem {
public:
    enum class Operation { open, read, write, seek, size, setEnd, close, deleteFile, createFolder, removeFolder };

    // Puts the file system into fileSystemClass and the previous one back at the end.
    class Installation {
    public:
        explicit Installation(MemoryFileSystem& system);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        FileSystem* previous_;
    };

    // The root folder "/" exists and is the current folder.
    MemoryFileSystem();

    // Creates the file (and its folders), replacing any content.
    void addFile(const String& path, const Bytes& content, uint32_t attributes = host::FILE_ATTRIBUTE_NORMAL);
    void addFolder(const String& path);
    // The content of a file; nothing when there is no such file.
    std::optional<Bytes> content(const String& path) const;
    bool exists(const String& path) const;
    std::size_t openHandleCount() const { return handles_.size(); }
    void setExecutablePath(const String& path) { executable_ = path; }

    // Every later call of the operation fails with the error until clearFailures.
    void injectFailure(Operation operation, uint32_t error);
    void clearFailures() { failures_.clear(); }
    // Each write takes at most count bytes and still reports success.
    void setShortWrites(uint32_t count) { shortWrite_ = count; }
    // Files may hold this many bytes in all; a write beyond writes what fits and fails with
    // ERROR_DISK_FULL.
    void setCapacity(int64_t bytes) { capacity_ = bytes; }

    String moduleFileName(host::HMODULE module) override;
    String currentDirectory() override { return current_; }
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
    // There are no links here: a relative name without a ".." step opens like openFile.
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

private:
    struct Node {
        bool folder = false;
        uint32_t attributes = host::FILE_ATTRIBUTE_NORMAL;
        std::shared_ptr<Bytes> data;
    };
    struct Handle {
        String path;
        std::shared_ptr<Bytes> data;
        int64_t position = 0;
        uint32_t access = 0;
        uint32_t share = 0;
    };
    struct Search {
        std::vector<FindData> entries;
        std::size_t next = 0;
    };

    // The absolute form of a path: separators unified, "." and ".." resolved, no final separator.
    String normal(const String& path) const;
    static String parentOf(const String& path);
    bool failing(Operation operation);
    Node* node(const String& path);
    Handle* handle(FileHandle file);
    int64_t storedBytes() const;

    std::map<String, Node> nodes_;
    std::map<FileHandle, Handle> handles_;
    std::map<FileHandle, Search> searches_;
    std::map<Operation, uint32_t> failures_;
    FileHandle nextHandle_ = 100;
    String current_ = u"/";
    String executable_ = u"/opt/zoetrope/zoetrope";
    std::optional<uint32_t> shortWrite_;
    std::optional<int64_t> capacity_;
};

} // namespace zt::test
