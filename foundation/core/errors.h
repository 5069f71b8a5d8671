#pragma once
// The exception families: OSError for failures of the operating system (carrying the system's
// error code and text), LibraryError for the library's own stream and thread errors, and
// DecodeError for data from outside that a decoder cannot read. A broken contract is none of
// these: it is an AssertionFailure (foundation/core/assert.h).
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace zt {

// Base of both families: an exception with a UTF-8 message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {})
        : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

protected:
    void setMessage(std::string message) { message_ = std::move(message); }

private:
    std::string message_;
};

// The system's text for an error code (Windows numbering, as the host layer reports it).
std::string systemErrorMessage(int32_t code);

class OSError : public Exception {
public:
    // Takes the calling thread's last error code.
    OSError();
    explicit OSError(int32_t code);
    // For subclasses whose message is not the system text.
    OSError(int32_t code, std::string message)
        : Exception(std::move(message))
        , code_(code) {}
    int32_t code() const { return code_; }

private:
    int32_t code_ = 0;
};

// The file operations' failures, one class per family of operations (foundation/file_system.h).
#define ZT_OS_ERROR(Name)                                                                                              \
    class Name : public OSError {                                                                                      \
    public:                                                                                                            \
        using OSError::OSError;                                                                                        \
    };

ZT_OS_ERROR(FileOpenError)
ZT_OS_ERROR(FileSeekError)
ZT_OS_ERROR(FileSizeError)
ZT_OS_ERROR(FileReadError)
ZT_OS_ERROR(FileWriteError)
ZT_OS_ERROR(FileOperationError)

// Raises OSError for the calling thread's last error code.
[[noreturn]] void raiseLastOSError();
// The exception being handled, null outside a handler.
std::exception_ptr currentException();
// Reports an exception on standard error, as an unhandled one is reported.
void showException(const std::exception& exception);

// LibraryError's message comes from describe(), which subclasses override. Since C++ does not
// dispatch virtual calls from a base constructor, raisers use raiseLibraryError<T>() or call
// describeNow() after construction.
class LibraryError : public Exception {
public:
    LibraryError() = default;
    virtual ~LibraryError() = default;
    virtual std::string describe() const;
    virtual const char* className() const { return "LibraryError"; }
    void describeNow() { setMessage(describe()); }
    // A message of the raiser's own in place of the description.
    void replaceMessage(std::string message) { setMessage(std::move(message)); }
};

#define ZT_LIBRARY_ERROR(Name, Base)                                                                                   \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        const char* className() const override { return #Name; }                                                       \
    };

ZT_LIBRARY_ERROR(ThreadStartError, LibraryError)
ZT_LIBRARY_ERROR(StreamError, LibraryError)
ZT_LIBRARY_ERROR(StreamReadError, StreamError)
ZT_LIBRARY_ERROR(StreamWriteError, StreamError)
ZT_LIBRARY_ERROR(StreamSeekError, StreamError)

// Data from outside (a file, a resource, the clipboard) that a decoder cannot read: each format's
// own failures derive from it (PngError, JpegError, ZlibStreamError).
class DecodeError : public Exception {
public:
    using Exception::Exception;
};

// Runs decode, which reads data from outside, and answers whether it finished. The failures that
// bad or missing data causes make the answer false: the decode family (DecodeError), the stream
// family (StreamError: data cut short; OSError: the file underneath cannot be read) and refused
// memory (std::bad_alloc, the picture size cap's PictureSizeError among them). Everything else
// passes through, AssertionFailure above all: it is a fault in our code, not in the data.
template <typename Decode> bool tryDecode(Decode&& decode) {
    try {
        decode();
        return true;
    } catch (const DecodeError&) {
    } catch (const StreamError&) {
    } catch (const OSError&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

template <typename E> [[noreturn]] void raiseLibraryError() {
    E error;
    error.describeNow();
    throw error;
}

// Raises E with a message of the raiser's own: a fixed text, or that of a failure it stands for.
template <typename E> [[noreturn]] void raiseLibraryError(std::string message) {
    E error;
    error.replaceMessage(std::move(message));
    throw error;
}

} // namespace zt
