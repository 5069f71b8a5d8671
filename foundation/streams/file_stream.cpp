/*
 * Implements a stream over a file handle, with -1 in handle_ meaning closed. Opening stores the
 * handle together with its name and access modes, and the stream operations then pass that handle
 * to the file functions inside translated, which turns their failures into stream errors. The free
 * functions at the end wrap opening and saving for callers that want a null or false result
 * instead of an exception.
 */
#include "foundation/streams/file_stream.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/files/file_system.h"
#include "foundation/files/paths.h"
#include "host/kernel/errors.h"

namespace zt {

namespace {

// Runs an operation of an open stream, turning whatever it raises into the stream error E with
// the same message (or E's own description for something that is not an exception). A failed
// assertion is a fault in our code, not a failure of the file: it passes as it is.
template <typename E, typename Operation> auto translated(Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const AssertionFailure&) {
        throw;
    } catch (const std::exception& e) {
        raiseLibraryError<E>(e.what());
    } catch (...) {
        raiseLibraryError<E>();
    }
}

// One byte above largeCopy, so a source of unknown size takes the large-buffer branch in copyFrom
// and gets 1,048,577 bytes.
constexpr int64_t unknownSizeEstimate = 0x100001;
constexpr int64_t largeCopy = 0x100000;
constexpr int64_t largestCopyBuffer = 0x800000;
constexpr int64_t copyBuffer = 32768;

} // namespace

Ref<FileStream> FileStream::create() {
    return Ref<FileStream>::adopt(new FileStream);
}

Ref<FileStream> FileStream::createAndOpen(const String& name, uint32_t access, uint32_t share, uint32_t creation) {
    Ref<FileStream> stream = create();
    stream->open(name, access, share, creation);
    return stream;
}

Ref<FileStream> FileStream::openBeneath(const String& folder, const String& name, uint32_t& error) {
    // Clears any code left by an earlier call, so that the one read after a failure is not a stale
    // one.
    host::SetLastError(host::ERROR_SUCCESS);
    FileHandle handle = -1;
    try {
        handle = fileSystemClass->openFileBeneath(folder, name, host::GENERIC_READ, host::FILE_SHARE_READ);
    } catch (const std::exception&) {
        handle = -1;
    }
    if (handle == -1 || handle == 0) {
        error = host::GetLastError();
        // Callers get a nonzero code with every null result, even when the open failed without
        // setting one.
        if (error == host::ERROR_SUCCESS) error = host::ERROR_INVALID_FUNCTION;
        return nullptr;
    }
    error = host::ERROR_SUCCESS;
    Ref<FileStream> stream = create();
    stream->handle_ = handle;
    stream->fileName_ = joinPath(folder, name);
    stream->access_ = host::GENERIC_READ;
    stream->share_ = host::FILE_SHARE_READ;
    return stream;
}

void FileStream::open(const String& name, uint32_t access, uint32_t share, uint32_t creation) {
    close();
    // The remaining fields are set only once this succeeds. If it throws, the close above has
    // already left handle_ at -1, so the stream counts as closed.
    handle_ = openFileHandle(name, access, share, creation);
    fileName_ = name;
    access_ = access;
    share_ = share;
}

void FileStream::close() {
    if (handle_ == -1) return;
    int64_t handle = handle_;
    // Given up before the system call, so that a close that throws still leaves the stream closed
    // and teardown does not close the same handle twice.
    handle_ = -1;
    fileName_.clear();
    closeFileHandle(handle);
}

void FileStream::teardown() {
    // A close that fails at the end has nobody left to tell; the handle is given up either way.
    try {
        close();
    } catch (const OSError&) {
    }
    Stream::teardown();
}

int64_t FileStream::position() {
    // Moving by 0 from the current place changes nothing and returns the position.
    return translated<StreamError>([&] { return seekFileHandle(handle_, 0, host::FILE_CURRENT); });
}

void FileStream::seek(int64_t position) {
    translated<StreamSeekError>([&] { seekFileHandle(handle_, position, host::FILE_BEGIN); });
}

int64_t FileStream::size() {
    return translated<StreamError>([&] { return fileHandleSize(handle_); });
}

void FileStream::setSize(int64_t size) {
    translated<StreamError>([&] { setFileHandleSize(handle_, size); });
}

void FileStream::clear() {
    if (handle_ == -1) return;
    translated<StreamError>([&] { truncateFileHandle(handle_, 0, 0); });
}

// The file functions take the highest valid index as well as offset and count: offset 10 and count
// 20 give 29.
int32_t FileStream::readBytes(uint8_t* buffer, int32_t offset, int32_t count) {
    return translated<StreamReadError>(
        [&] { return readFileHandle(handle_, buffer, offset + count - 1, offset, count); });
}

int32_t FileStream::writeBytes(const uint8_t* buffer, int32_t offset, int32_t count) {
    return translated<StreamWriteError>(
        [&] { return writeFileHandle(handle_, buffer, offset + count - 1, offset, count); });
}

// Sizes the buffer by the expected amount: up to 1 MiB uses 32768 bytes, more uses the amount
// itself, capped at 8 MiB. A copy of 20,000,000 bytes from a source that fills each read runs as
// 8,388,608 twice and then 3,222,784.
int64_t FileStream::copyFrom(Stream& source, int64_t count) {
    if (handle_ == -1) return 0;
    int64_t sourceSize = source.size();
    int64_t estimate = sourceSize < 0 ? unknownSizeEstimate : std::min(count, sourceSize - source.position());
    Bytes buffer(static_cast<size_t>(estimate > largeCopy ? std::min(estimate, largestCopyBuffer) : copyBuffer));
    const auto bufferSize = static_cast<int32_t>(buffer.size());
    int64_t written = 0;
    while (count > 0) {
        int32_t n =
            source.readInto(buffer.data(), bufferSize - 1, static_cast<int32_t>(std::min<int64_t>(bufferSize, count)));
        // A source that ends before count is not an error; the caller sees it in the smaller
        // return value.
        if (n == 0) break;
        int32_t w = writeFrom(buffer.data(), bufferSize - 1, n);
        written += w;
        if (w < n) raiseLibraryError<StreamWriteError>();
        count -= n;
    }
    return written;
}

Ref<FileStream> openFileForReading(const String& name) {
    if (!fileExists(name)) return nullptr;
    try {
        return FileStream::createAndOpen(name, host::GENERIC_READ, host::FILE_SHARE_READ, host::OPEN_EXISTING);
    } catch (const AssertionFailure&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

Ref<FileStream> createFileForWriting(const String& name, bool truncate) {
    try {
        // Both modes create a missing file; they differ only in whether existing content is
        // dropped.
        return FileStream::createAndOpen(name, host::GENERIC_READ | host::GENERIC_WRITE, host::FILE_SHARE_READ,
                                         truncate ? host::CREATE_ALWAYS : host::OPEN_ALWAYS);
    } catch (const AssertionFailure&) {
        throw;
    } catch (...) {
        return nullptr;
    }
}

// CREATE_ALWAYS empties an existing file before the copy starts, so a false result can also mean
// that the earlier content is gone.
bool saveStreamToFile(Stream& source, const String& name) {
    try {
        Ref<FileStream> file =
            FileStream::createAndOpen(name, host::GENERIC_WRITE, host::FILE_SHARE_READ, host::CREATE_ALWAYS);
        file->loadFromStream(source);
        return true;
    } catch (const AssertionFailure&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace zt
