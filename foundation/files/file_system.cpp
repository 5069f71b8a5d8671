/*
 * Sends file work through one replaceable object, so the free functions run unchanged over the
 * host or a substitute. The class methods turn the host's buffers, split 64-bit values and error
 * codes into strings, int64_t values and -1. The handle functions convert a failure into an
 * exception, while the existence tests, folder creation and folder deletion answer with a bool.
 * The file-system start has to run before the executable-path start, which already calls through
 * the pointer that the first one sets.
 */
#include "foundation/files/file_system.h"

#include <algorithm>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/fixed_texts.h"
#include "foundation/text/utf16.h"
#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "host/kernel/files_beneath.h"

namespace zt {

// Null until startFileSystemModule runs. The functions below call through it without testing it.
FileSystem* fileSystemClass = nullptr;
String exePath;
String exeFolder;

namespace {

constexpr uint32_t moduleNameBufferLength = 32767;
constexpr uint32_t currentDirectoryBufferLength = 32768;

std::string utf8(const String& text) {
    return host::nativeName(text);
}

// Runs f with the critical-error box suppressed, restoring the previous mode on every exit.
template <typename F> auto withoutCriticalErrors(F f) {
    struct Restore {
        uint32_t mode;
        ~Restore() { host::SetErrorMode(mode); }
    } restore{host::SetErrorMode(host::SEM_FAILCRITICALERRORS)};
    // The result is computed before restore is destroyed, so f runs entirely under the changed
    // mode, and an exception from f restores the old mode too.
    return f();
}

bool validAttributes(uint32_t attributes) {
    return attributes != host::INVALID_FILE_ATTRIBUTES;
}

// E is constructed only on failure and straight after the failed call, while the last error still
// belongs to that call.
template <typename E> void check(bool ok) {
    if (!ok) throw E();
}

// Declared ahead because the two functions call each other: a folder's contents are deleted entry
// by entry, and an entry may be a folder.
bool deleteEntry(const String& path, uint32_t attributes);

bool deleteFolderContents(const String& folder) {
    FindData data;
    const FileHandle search = fileSystemClass->findFirst(folder + pathSeparator + texts::allEntriesPattern, data);
    // A search that cannot start counts as an empty folder; the caller's removeFolder then decides
    // whether the deletion succeeds.
    if (search == host::INVALID_HANDLE_VALUE) return true;
    bool ok = true;
    do {
        // The name sits in a fixed-size array, so it is cut at its first zero unit.
        const auto end = std::find(data.cFileName.begin(), data.cFileName.end(), u'\0');
        const String name(data.cFileName.begin(), end);
        // These two entries name the folder itself and its parent, so following them would recurse
        // without end or leave the tree. In a do-while loop, continue jumps to the condition, so
        // findNext still advances.
        if (name == u"." || name == u"..") continue;
        ok = deleteEntry(folder + pathSeparator + name, data.dwFileAttributes);
    } while (ok && fileSystemClass->findNext(search, data));
    // Reached after a failed deletion as well, since ok ends the loop instead of returning from
    // inside it.
    fileSystemClass->findClose(search);
    return ok;
}

// A symbolic link (reparse point) is removed itself, whatever it names.
bool deleteEntry(const String& path, uint32_t attributes) {
    const bool folder = (attributes & host::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Only a real folder is emptied. A link to a folder has both bits set and skips this branch,
    // so the files behind it stay untouched.
    if (folder && !(attributes & host::FILE_ATTRIBUTE_REPARSE_POINT)) {
        // The contents go first because removeFolder takes an empty folder; the first entry that
        // cannot be deleted stops the whole deletion.
        if (!deleteFolderContents(path)) return false;
        if ((attributes & host::FILE_ATTRIBUTE_READONLY) &&
            !fileSystemClass->setAttributes(path, host::FILE_ATTRIBUTE_DIRECTORY))
            return false;
        return fileSystemClass->removeFolder(path);
    }
    // The result is ignored because deleteFile gives the answer that counts.
    if (attributes & host::FILE_ATTRIBUTE_READONLY) fileSystemClass->setAttributes(path, host::FILE_ATTRIBUTE_NORMAL);
    return fileSystemClass->deleteFile(path);
}

} // namespace

int32_t FileSystem::fileVersionHigh(const String&) {
    return -1;
}

bool FileSystem::shortPathAnsi(const String& path, AnsiString& result) {
    result = utf8(path);
    return false;
}

String Win32FileSystem::moduleFileName(host::HMODULE module) {
    std::vector<Char> buffer(moduleNameBufferLength);
    const uint32_t n = host::GetModuleFileNameW(module, buffer.data(), moduleNameBufferLength);
    // A name that does not fit fills the whole buffer and returns its full length, so the count is
    // capped one lower to leave out the terminator. A failure returns 0 and gives an empty string.
    return stripLongPathPrefix(buffer.data(), static_cast<int32_t>(std::min(n, moduleNameBufferLength - 1)));
}

String Win32FileSystem::currentDirectory() {
    std::vector<Char> buffer(currentDirectoryBufferLength);
    uint32_t n = host::GetCurrentDirectoryW(currentDirectoryBufferLength, buffer.data());
    // With too small a buffer the host returns the size it needs instead of a length. That is no
    // count of valid characters, so the result becomes empty, as for a failure.
    if (n >= currentDirectoryBufferLength) n = 0;
    return stripLongPathPrefix(buffer.data(), static_cast<int32_t>(n));
}

bool Win32FileSystem::setCurrentDirectory(const String& path) {
    return host::SetCurrentDirectoryW(path.c_str());
}

FileHandle Win32FileSystem::findFirst(const String& pattern, FindData& data) {
    return host::FindFirstFileW(pattern.c_str(), &data);
}

bool Win32FileSystem::findNext(FileHandle search, FindData& data) {
    return host::FindNextFileW(search, &data);
}

bool Win32FileSystem::findClose(FileHandle search) {
    return host::FindClose(search);
}

uint32_t Win32FileSystem::attributes(const String& path) {
    return host::GetFileAttributesW(path.c_str());
}

bool Win32FileSystem::setAttributes(const String& path, uint32_t attributes) {
    return host::SetFileAttributesW(path.c_str(), attributes);
}

bool Win32FileSystem::createFolder(const String& path, host::SECURITY_ATTRIBUTES* security) {
    return host::CreateDirectoryW(path.c_str(), security);
}

bool Win32FileSystem::removeFolder(const String& path) {
    return host::RemoveDirectoryW(path.c_str());
}

FileHandle Win32FileSystem::openFile(const String& name, uint32_t access, uint32_t share,
                                     host::SECURITY_ATTRIBUTES* security, uint32_t creation,
                                     uint32_t flagsAndAttributes, FileHandle templateFile) {
    return host::CreateFileW(name.c_str(), access, share, security, creation, flagsAndAttributes, templateFile);
}

FileHandle Win32FileSystem::openFileBeneath(const String& folder, const String& name, uint32_t access, uint32_t share) {
    return host::OpenFileBeneathW(folder.c_str(), name.c_str(), access, share);
}

int64_t Win32FileSystem::fileSize(FileHandle file) {
    // 0xFFFFFFFF is both the failure value and a possible low half, so the last error is cleared
    // first to tell them apart. A file of 8589934591 bytes has high 1 and low 0xFFFFFFFF; with the
    // error still clear, it is returned as a size, not as -1.
    host::SetLastError(host::ERROR_SUCCESS);
    uint32_t high = 0;
    const uint32_t low = host::GetFileSize(file, &high);
    if (low == host::INVALID_FILE_SIZE && host::GetLastError() != host::ERROR_SUCCESS) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

bool Win32FileSystem::closeHandle(FileHandle file) {
    return host::CloseHandle(file);
}

bool Win32FileSystem::deleteFile(const String& path) {
    return host::DeleteFileW(path.c_str());
}

int64_t Win32FileSystem::seek(FileHandle file, int64_t distance, uint32_t origin) {
    host::SetLastError(host::ERROR_SUCCESS);
    // The distance travels as two 32-bit halves: 5000000000 becomes high 1 and low 705032704. The
    // call overwrites high with the upper half of the new position.
    auto high = static_cast<int32_t>(distance >> 32);
    const uint32_t low = host::SetFilePointer(file, static_cast<int32_t>(distance), &high, origin);
    if (low == host::INVALID_SET_FILE_POINTER && host::GetLastError() != host::ERROR_SUCCESS) return -1;
    // high goes through uint32_t first so that its sign bit is not spread over the upper 32 bits
    // before the shift.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

bool Win32FileSystem::setEndOfFile(FileHandle file) {
    return host::SetEndOfFile(file);
}

bool Win32FileSystem::read(FileHandle file, void* buffer, uint32_t count, uint32_t& countRead) {
    return host::ReadFile(file, buffer, count, &countRead);
}

bool Win32FileSystem::write(FileHandle file, const void* buffer, uint32_t count, uint32_t& countWritten) {
    return host::WriteFile(file, buffer, count, &countWritten);
}

bool Win32FileSystem::copyFile(const String& source, const String& destination, bool failIfExists) {
    return host::CopyFileW(source.c_str(), destination.c_str(), failIfExists);
}

bool Win32FileSystem::replaceFile(const String& replaced, const String& replacement) {
    return host::ReplaceFileW(replaced.c_str(), replacement.c_str());
}

// The instance is created on the first call, and each call returns the same one.
FileSystem& win32FileSystem() {
    static Win32FileSystem system;
    return system;
}

FileHandle openFileHandle(const String& name, uint32_t access, uint32_t share, uint32_t creation,
                          host::SECURITY_ATTRIBUTES* security) {
    FileHandle file = host::INVALID_HANDLE_VALUE;
    try {
        file = fileSystemClass->openFile(name, access, share, security, creation, host::FILE_ATTRIBUTE_NORMAL, 0);
    } catch (const AssertionFailure&) {
        throw;
    } catch (const std::exception&) {
        file = host::INVALID_HANDLE_VALUE;
    }
    // A handle of 0 counts as a failure too, whatever the implementation meant by it.
    if (file == 0 || file == host::INVALID_HANDLE_VALUE) throw FileOpenError(0, utf8(name));
    return file;
}

int64_t seekFileHandle(FileHandle file, int64_t distance, uint32_t origin) {
    const int64_t position = fileSystemClass->seek(file, distance, origin);
    check<FileSeekError>(position != -1);
    return position;
}

int64_t fileHandleSize(FileHandle file) {
    const int64_t size = fileSystemClass->fileSize(file);
    check<FileSizeError>(size != -1);
    return size;
}

void setFileHandleSize(FileHandle file, int64_t size) {
    // Moving by 0 from the current place reads the position without changing it. The end of file
    // is set at the current position, hence the move to size and the move back. Shrinking a file
    // to 40 bytes while at position 100 leaves the position at 100, beyond the new end.
    const int64_t position = fileSystemClass->seek(file, 0, host::FILE_CURRENT);
    check<FileOperationError>(position != -1);
    check<FileOperationError>(fileSystemClass->seek(file, size, host::FILE_BEGIN) != -1);
    check<FileOperationError>(fileSystemClass->setEndOfFile(file));
    check<FileOperationError>(fileSystemClass->seek(file, position, host::FILE_BEGIN) != -1);
}

// Unlike setFileHandleSize, this does not look up the old position; the caller names the one to
// finish at. A step that fails throws, and the later steps do not run.
void truncateFileHandle(FileHandle file, int64_t end, int64_t newPosition) {
    check<FileOperationError>(fileSystemClass->seek(file, end, host::FILE_BEGIN) != -1);
    check<FileOperationError>(fileSystemClass->setEndOfFile(file));
    check<FileOperationError>(fileSystemClass->seek(file, newPosition, host::FILE_BEGIN) != -1);
}

// A short read is no error: the result may be below count, and is 0 at the end of the file. count
// must not be negative, since -1 would be converted to 4294967295.
int32_t readFileHandle(FileHandle file, uint8_t* buffer, int32_t, int32_t offset, int32_t count) {
    uint32_t done = 0;
    check<FileReadError>(fileSystemClass->read(file, buffer + offset, static_cast<uint32_t>(count), done));
    return static_cast<int32_t>(done);
}

int32_t writeFileHandle(FileHandle file, const uint8_t* buffer, int32_t, int32_t offset, int32_t count) {
    uint32_t done = 0;
    // Only a failed call throws. A partial write returns the smaller number, which the caller has
    // to compare with count.
    check<FileWriteError>(fileSystemClass->write(file, buffer + offset, static_cast<uint32_t>(count), done));
    return static_cast<int32_t>(done);
}

void closeFileHandle(FileHandle file) {
    check<FileOperationError>(fileSystemClass->closeHandle(file));
}

void forceDeleteFile(const String& name) {
    // fileExists is false for a folder as well, so a folder's name returns here without an
    // exception.
    if (fileSystemClass->deleteFile(name) || !fileExists(name)) return;
    // Kept so that a file which still cannot be deleted gets its attributes back below.
    const uint32_t attributes = fileSystemClass->attributes(name);
    if (fileSystemClass->setAttributes(name, host::FILE_ATTRIBUTE_NORMAL) && fileSystemClass->deleteFile(name)) return;
    // Read before the attributes are restored, because that call may replace the last error.
    const uint32_t error = host::GetLastError();
    fileSystemClass->setAttributes(name, attributes);
    throw FileOperationError(0, std::to_string(error) + texts::forceDeleteFailed + utf8(name));
}

uint32_t attributesQuietly(const String& path) {
    return withoutCriticalErrors([&] { return fileSystemClass->attributes(path); });
}

bool directoryExists(const String& path) {
    const uint32_t attributes = attributesQuietly(path);
    // Validity is tested first: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would
    // otherwise pass as a folder.
    return validAttributes(attributes) && (attributes & host::FILE_ATTRIBUTE_DIRECTORY);
}

bool fileExists(const String& path) {
    const uint32_t attributes = attributesQuietly(path);
    return validAttributes(attributes) && !(attributes & host::FILE_ATTRIBUTE_DIRECTORY);
}

// Works upwards, then creates on the way back. For "/data/a/b" with only "/data" present, the
// inner call creates "/data/a" and the outer one "/data/a/b". An empty parent ends the recursion
// with false.
bool forceDirectories(const String& path) {
    if (path.empty()) return false;
    if (directoryExists(path)) return true;
    const String folder = excludeTrailingBackslash(path);
    const String parent = extractFilePath(folder, false);
    if (parent.empty()) return false;
    if (!directoryExists(parent) && !forceDirectories(parent)) return false;
    return fileSystemClass->createFolder(folder, nullptr);
}

bool deleteFolderTree(const String& path) {
    if (path.empty()) return false;
    const String folder = excludeTrailingBackslash(path);
    const uint32_t attributes = fileSystemClass->attributes(folder);
    if (!validAttributes(attributes)) return false;
    // The folder bit is forced on, so a plain file named here goes to removeFolder and not to
    // deleteFile. A link still takes the link path because of its reparse bit.
    return deleteEntry(folder, attributes | host::FILE_ATTRIBUTE_DIRECTORY);
}

String currentDirectory(bool withBackslash) {
    const String folder = fileSystemClass->currentDirectory();
    return withBackslash ? includeTrailingBackslash(folder) : excludeTrailingBackslash(folder);
}

bool setCurrentDirectory(const String& path) {
    return fileSystemClass->setCurrentDirectory(path);
}

String expandEnvironmentText(const String& text) {
    // The first call only measures, counting the terminator. If "%A%" stands for "xy", size and
    // filled are both 3 and the text is cut to 2. Should the value grow between the calls, filled
    // exceeds size and the result is empty.
    const uint32_t size = host::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return {};
    String out(size, u'\0');
    const uint32_t filled = host::ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    out.resize(filled > 0 && filled <= size ? filled - 1 : 0);
    return out;
}

String environmentVariableValue(const String& text) {
    // A lone "%" would count as both the opening and the closing sign, so it is ruled out here.
    if (text.empty() || text == u"%") return {};
    const bool opens = text.front() == u'%';
    const bool closes = text.back() == u'%';
    // A bare name is wrapped and passed in again; it then has both signs, so this recurses only
    // once. A sign at just one end gives an empty result.
    if (!opens && !closes) return environmentVariableValue(u"%" + text + u"%");
    if (opens != closes) return {};
    const String value = expandEnvironmentText(text);
    // Expansion leaves an undefined name as it stands, so getting the input back means there is no
    // such variable.
    return sameTextIgnoringCase(value, text) ? String() : value;
}

void startFileSystemModule() {
    fileSystemClass = &win32FileSystem();
}

void startExePathModule() {
    // Needs fileSystemClass to be set already; module 0 asks for the executable.
    exePath = fileSystemClass->moduleFileName(0);
    exeFolder = extractFilePath(exePath, true);
}

void stopExePathModule() {
    exePath.clear();
    exeFolder.clear();
}

} // namespace zt
