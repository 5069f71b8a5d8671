/*
 * Exercises the file layer at two levels: free functions on file handles, and operations on paths,
 * folders and environment text. Tests of real behaviour work in a temporary folder and check the
 * outcome with the standard library. Those that need failures or odd states install a
 * MemoryFileSystem for their scope, which replaces the real one behind the same calls. Failures
 * arrive either as exceptions with a class for the kind of operation or as false, with the
 * system's own code in GetLastError.
 */
#include "foundation/files/file_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using host::CREATE_ALWAYS;
using host::FILE_SHARE_READ;
using host::GENERIC_READ;
using host::GENERIC_WRITE;
using host::OPEN_ALWAYS;
using host::OPEN_EXISTING;
using test::MemoryFileSystem;

String wide(const std::string& s) {
    return host::wideName(s);
}

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileHandles, WriteSeekReadAndResizeARealFile) {
    test::TempFolder folder;
    const String name = wide(folder.file("data.bin"));
    const FileHandle file = openFileHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    const uint8_t out[] = {0, 1, 2, 3, 4, 5, 6, 7};
    // The 7 is the last index of the array, 2 the index to start from and 6 the count, so the file
    // receives the values 2 to 7.
    EXPECT_EQ(writeFileHandle(file, out, 7, 2, 6), 6);
    EXPECT_EQ(fileHandleSize(file), 6);
    EXPECT_EQ(seekFileHandle(file, 1, host::FILE_BEGIN), 1);
    uint8_t in[8] = {};
    // Eight bytes are asked for, but from index 3 the buffer has room for five, which is also what
    // the file holds after position 1.
    EXPECT_EQ(readFileHandle(file, in, 7, 3, 8), 5);
    EXPECT_EQ(Bytes(in + 3, in + 8), Bytes({3, 4, 5, 6, 7}));
    // At the end of the file a read returns 0 and does not throw.
    EXPECT_EQ(readFileHandle(file, in, 7, 0, 8), 0);

    // The position survives a size change, even past the new end.
    setFileHandleSize(file, 2);
    EXPECT_EQ(seekFileHandle(file, 0, host::FILE_CURRENT), 6);
    EXPECT_EQ(fileHandleSize(file), 2);
    setFileHandleSize(file, 10);
    EXPECT_EQ(fileHandleSize(file), 10);
    // Cuts the file to 4 bytes and moves the position to 1, unlike setFileHandleSize, which leaves
    // the position alone.
    truncateFileHandle(file, 4, 1);
    EXPECT_EQ(fileHandleSize(file), 4);
    EXPECT_EQ(seekFileHandle(file, 0, host::FILE_CURRENT), 1);
    EXPECT_EQ(seekFileHandle(file, -1, host::FILE_END), 3);
    // The position is 3, so going back ten would land before the start.
    EXPECT_THROW(seekFileHandle(file, -10, host::FILE_CURRENT), FileSeekError);
    closeFileHandle(file);
    // Only 2 and 3 survived the cut to two bytes; the zeros come from growing the file to ten
    // before it was cut to four.
    EXPECT_EQ(readAll(folder.file("data.bin")), std::string("\x02\x03\x00\x00", 4));
    // The handle is already closed, so a second close and a size query each raise their own error
    // class.
    EXPECT_THROW(closeFileHandle(file), FileOperationError);
    EXPECT_THROW(fileHandleSize(file), FileSizeError);
}

TEST(FileHandles, DispositionsKeepOrReplaceContent) {
    test::TempFolder folder;
    const std::string path = folder.file("keep.txt");
    writeText(path, "abcdef");
    const String name = wide(path);
    FileHandle file = openFileHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    EXPECT_EQ(writeFileHandle(file, reinterpret_cast<const uint8_t*>("XYZ"), 2, 0, 3), 3);
    closeFileHandle(file);
    // OPEN_ALWAYS keeps what is there, so three bytes written at the start leave "def" behind
    // them.
    EXPECT_EQ(readAll(path), "XYZdef");

    file = openFileHandle(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    // CREATE_ALWAYS empties an existing file as it opens it.
    EXPECT_EQ(fileHandleSize(file), 0);
    closeFileHandle(file);

    try {
        openFileHandle(wide(folder.file("missing")), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        FAIL() << "opened a missing file";
    } catch (const FileOpenError& error) {
        // The exception carries the path and code 0; the reason has to be read from GetLastError.
        EXPECT_EQ(error.code(), 0);
        EXPECT_EQ(error.message(), folder.file("missing"));
        EXPECT_EQ(host::GetLastError(), host::ERROR_FILE_NOT_FOUND);
    }
    // Folders are not files.
    EXPECT_THROW(openFileHandle(wide(folder.path()), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), FileOpenError);
}

TEST(FileHandles, ShareModesHoldInsideTheProcess) {
    test::TempFolder folder;
    const String name = wide(folder.file("shared.txt"));
    const FileHandle writer = openFileHandle(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    // A reader that shares reading only refuses the writer already there.
    EXPECT_THROW(openFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), FileOpenError);
    EXPECT_EQ(host::GetLastError(), host::ERROR_SHARING_VIOLATION);
    // This reader also shares writing, so it is compatible with the open writer.
    const FileHandle reader =
        openFileHandle(name, GENERIC_READ, FILE_SHARE_READ | host::FILE_SHARE_WRITE, OPEN_EXISTING);
    // A refused CREATE_ALWAYS must not cut the file.
    EXPECT_EQ(writeFileHandle(writer, reinterpret_cast<const uint8_t*>("abc"), 2, 0, 3), 3);
    // The first writer shares only reading, so a second one is refused. The size of 3 seen through
    // the reader shows that the refusal came before any truncation.
    EXPECT_THROW(openFileHandle(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), FileOpenError);
    EXPECT_EQ(fileHandleSize(reader), 3);
    closeFileHandle(reader);
    closeFileHandle(writer);
    // The request refused at the start succeeds once the other handles are closed.
    closeFileHandle(openFileHandle(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
}

TEST(FileHandles, SizeJustBelowFourGibibytesIsNotAnError) {
    test::TempFolder folder;
    const FileHandle file =
        openFileHandle(wide(folder.file("big")), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    // A sparse file: the low part of the size is 0xFFFFFFFF, which alone also means failure.
    setFileHandleSize(file, 0xFFFFFFFFLL);
    EXPECT_EQ(fileHandleSize(file), 0xFFFFFFFFLL);
    EXPECT_EQ(seekFileHandle(file, 0, host::FILE_END), 0xFFFFFFFFLL);
    // Past 4 GiB the size needs its high part: 0x100000005 is high 1 and low 5.
    setFileHandleSize(file, 0x100000005LL);
    EXPECT_EQ(fileHandleSize(file), 0x100000005LL);
    closeFileHandle(file);
}

TEST(FileHandles, InjectedFailuresRaiseTheirClasses) {
    MemoryFileSystem memory;
    // Replaces the file system until the end of the scope, so the handle functions below work on
    // memory.
    MemoryFileSystem::Installation installed(memory);
    const FileHandle file = openFileHandle(u"/f.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};

    memory.setShortWrites(2);
    // A short write is reported by its count and raises nothing.
    EXPECT_EQ(writeFileHandle(file, data, 5, 0, 6), 2);
    memory.setShortWrites(1000);
    // Two bytes are already stored, so the next write fits two more before the disk is full. They
    // stay in the file even though the call throws, hence 1, 2, 1, 2.
    memory.setCapacity(4);
    try {
        writeFileHandle(file, data, 5, 0, 6);
        FAIL() << "wrote past a full disk";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.code(), static_cast<int32_t>(host::ERROR_DISK_FULL));
        EXPECT_EQ(error.message(), systemErrorMessage(error.code()));
    }
    EXPECT_EQ(memory.content(u"/f.bin"), Bytes({1, 2, 1, 2}));
    // Growing beyond the capacity fails as well.
    EXPECT_THROW(setFileHandleSize(file, 100), FileOperationError);

    uint8_t buffer[4];
    const auto expectRead = [&] { EXPECT_THROW(readFileHandle(file, buffer, 3, 0, 4), FileReadError); };
    const auto expectSeek = [&] { EXPECT_THROW(seekFileHandle(file, 0, host::FILE_BEGIN), FileSeekError); };
    const auto expectSize = [&] { EXPECT_THROW(fileHandleSize(file), FileSizeError); };
    const auto expectResize = [&] { EXPECT_THROW(setFileHandleSize(file, 1), FileOperationError); };
    const auto expectClose = [&] { EXPECT_THROW(closeFileHandle(file), FileOperationError); };
    const auto expectOpen = [&] {
        EXPECT_THROW(openFileHandle(u"/g", GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS), FileOpenError);
    };
    const std::pair<MemoryFileSystem::Operation, std::function<void()>> cases[] = {
        {MemoryFileSystem::Operation::read, expectRead},   {MemoryFileSystem::Operation::seek, expectSeek},
        {MemoryFileSystem::Operation::size, expectSize},   {MemoryFileSystem::Operation::setEnd, expectResize},
        {MemoryFileSystem::Operation::close, expectClose}, {MemoryFileSystem::Operation::open, expectOpen},
    };
    // Each operation fails with the same system code, so the exception class can come only from
    // the operation. Clearing the failure keeps one case from affecting the next.
    for (const auto& [operation, expect] : cases) {
        memory.injectFailure(operation, host::ERROR_READ_FAULT);
        expect();
        memory.clearFailures();
    }
    // The injected close failure left the handle open, so it still has to be closed before the
    // count can reach zero.
    closeFileHandle(file);
    EXPECT_EQ(memory.openHandleCount(), 0u);
}

TEST(FileSystemLayer, ForceDeleteClearsReadOnly) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/a/locked.txt", bytes("x"), host::FILE_ATTRIBUTE_READONLY);
    // A plain delete refuses a read-only file, which is what forceDeleteFile has to overcome.
    EXPECT_FALSE(fileSystemClass->deleteFile(u"/a/locked.txt"));
    forceDeleteFile(u"/a/locked.txt");
    EXPECT_FALSE(memory.exists(u"/a/locked.txt"));
    // A file that does not exist is no error.
    forceDeleteFile(u"/a/never-there.txt");

    // A file held open without delete sharing stays, with its attribute put back.
    memory.addFile(u"/a/busy.txt", bytes("x"), host::FILE_ATTRIBUTE_READONLY);
    const FileHandle file = openFileHandle(u"/a/busy.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    try {
        forceDeleteFile(u"/a/busy.txt");
        FAIL() << "deleted an open file";
    } catch (const FileOperationError& error) {
        EXPECT_EQ(error.code(), 0);
        // The system code, 32 for a sharing violation, is put into the text, while the exception's
        // own code stays 0.
        EXPECT_EQ(error.message(), "32" + std::string(": cannot delete the file ") + "/a/busy.txt");
    }
    EXPECT_EQ(fileSystemClass->attributes(u"/a/busy.txt"), host::FILE_ATTRIBUTE_READONLY);
    closeFileHandle(file);
}

TEST(FileSystemLayer, ExistenceAndFolderCreation) {
    test::TempFolder folder;
    writeText(folder.file("file.txt"), "x");
    EXPECT_TRUE(fileExists(wide(folder.file("file.txt"))));
    EXPECT_FALSE(directoryExists(wide(folder.file("file.txt"))));
    EXPECT_TRUE(directoryExists(wide(folder.path())));
    EXPECT_FALSE(fileExists(wide(folder.path())));
    EXPECT_FALSE(fileExists(wide(folder.file("nothing"))));
    EXPECT_FALSE(directoryExists(wide(folder.file("nothing"))));

    const String deep = wide(folder.file("a/b\\c/"));
    EXPECT_TRUE(forceDirectories(deep));
    // In a native name the backslash is an ordinary character, so the result is a single folder
    // named b\c inside a.
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("a/b\\c")));
    // A folder that already exists counts as success.
    EXPECT_TRUE(forceDirectories(deep));
    EXPECT_FALSE(forceDirectories(u""));
    EXPECT_FALSE(forceDirectories(u"relative-without-parent"));
    // A regular file in the middle of the path cannot become a folder.
    EXPECT_FALSE(forceDirectories(wide(folder.file("file.txt/sub"))));
}

TEST(FileSystemLayer, DirectorySearchWithWildcards) {
    test::TempFolder folder;
    for (const char* name : {"a.png", "B.PNG", "c.txt", "dot.", "noext"}) writeText(folder.file(name), "x");
    std::filesystem::create_directory(folder.file("sub.png"));
    // Collects the matches of one pattern, marking folders with a slash; 0x10 is the directory
    // attribute.
    const auto find = [&](const std::string& pattern) {
        std::set<std::string> names;
        FindData data;
        const FileHandle search = fileSystemClass->findFirst(wide(folder.path() + "/" + pattern), data);
        // A search without matches gives no handle, so there is nothing to continue or close.
        if (search == host::INVALID_HANDLE_VALUE) return names;
        do {
            const String name(data.cFileName.data());
            names.insert(host::nativeName(name) + ((data.dwFileAttributes & 0x10) ? "/" : ""));
        } while (fileSystemClass->findNext(search, data));
        // Tells a search that ran to its end from one that broke off with an error.
        EXPECT_EQ(host::GetLastError(), host::ERROR_NO_MORE_FILES);
        EXPECT_TRUE(fileSystemClass->findClose(search));
        return names;
    };
    using Names = std::set<std::string>;
    // Letter case is ignored, and folders match along with files.
    EXPECT_EQ(find("*.png"), (Names{"a.png", "B.PNG", "sub.png/"}));
    // The question mark takes exactly one character. The entry ".." fits, with its first dot as
    // that character and nothing after the second.
    EXPECT_EQ(find("?.*"), (Names{"../", "a.png", "B.PNG", "c.txt"}));
    // As on Windows, this pattern also matches names without a dot, such as noext.
    EXPECT_EQ(find("*.*"), (Names{"./", "../", "a.png", "B.PNG", "c.txt", "dot.", "noext", "sub.png/"}));
    EXPECT_EQ(find("n*t"), (Names{"noext"}));
    EXPECT_EQ(find("*.gif"), Names{});
    EXPECT_EQ(host::GetLastError(), host::ERROR_FILE_NOT_FOUND);
}

TEST(FileSystemLayer, DeleteFolderTreeRemovesLinksWithoutFollowing) {
    test::TempFolder folder;
    test::TempFolder outside;
    writeText(outside.file("keep.txt"), "keep");
    const std::string tree = folder.file("tree");
    std::filesystem::create_directories(tree + "/sub/deeper");
    writeText(tree + "/sub/deeper/f.txt", "x");
    writeText(tree + "/ro.txt", "x");
    // A read-only file inside the tree must not stop the delete.
    std::filesystem::permissions(tree + "/ro.txt", std::filesystem::perms::owner_read);
    std::filesystem::permissions(tree + "/sub/deeper", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec |
                                                           std::filesystem::perms::owner_write);
    // Both links lead out of the tree. Following either one would destroy keep.txt, which is read
    // again afterwards.
    std::filesystem::create_directory_symlink(outside.path(), tree + "/link");
    std::filesystem::create_symlink(outside.file("keep.txt"), tree + "/filelink");

    // A trailing separator is accepted.
    EXPECT_TRUE(deleteFolderTree(wide(tree + "/")));
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(readAll(outside.file("keep.txt")), "keep");
    // The tree is gone by now, and a missing folder gives false.
    EXPECT_FALSE(deleteFolderTree(wide(tree)));
    EXPECT_FALSE(deleteFolderTree(u""));

    // A link given as the tree itself goes, and what it names stays.
    std::filesystem::create_directory_symlink(outside.path(), folder.file("toplink"));
    EXPECT_TRUE(deleteFolderTree(wide(folder.file("toplink"))));
    EXPECT_EQ(readAll(outside.file("keep.txt")), "keep");
}

TEST(FileSystemLayer, DeleteFolderTreeStopsAtTheFirstFailure) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/t/a.txt", bytes("a"));
    memory.addFile(u"/t/s/b.txt", bytes("b"), host::FILE_ATTRIBUTE_READONLY);
    // Files can still be deleted, but removing any folder fails, so the call has to report false
    // and /t/s stays.
    memory.injectFailure(MemoryFileSystem::Operation::removeFolder, host::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(deleteFolderTree(u"/t"));
    EXPECT_TRUE(memory.exists(u"/t/s"));
    memory.clearFailures();
    // Backslashes work as separators here, and the trailing one is ignored. The root above the
    // tree remains.
    EXPECT_TRUE(deleteFolderTree(u"\\t\\"));
    EXPECT_FALSE(memory.exists(u"/t"));
    EXPECT_TRUE(memory.exists(u"/"));
}

TEST(FileSystemLayer, CurrentDirectory) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFolder(u"/work/here");
    EXPECT_TRUE(setCurrentDirectory(u"/work/here/"));
    // The argument decides whether the path ends with a separator, however the folder was set.
    EXPECT_EQ(currentDirectory(true), u"/work/here/");
    EXPECT_EQ(currentDirectory(false), u"/work/here");
    EXPECT_FALSE(setCurrentDirectory(u"/nowhere"));

    // Asks the real file system directly, past the installed one, and compares with the standard
    // library.
    const String real = win32FileSystem().currentDirectory();
    EXPECT_EQ(host::nativeName(real), std::filesystem::current_path().string());
}

TEST(FileSystemLayer, EnvironmentVariables) {
    ::setenv("ZT_TEST_VARIABLE", "value one", 1);
    EXPECT_EQ(environmentVariableValue(u"ZT_TEST_VARIABLE"), u"value one");
    // A pair of percent signs around the name is dropped, and letter case does not matter. With a
    // sign on one side only, the result is empty.
    EXPECT_EQ(environmentVariableValue(u"%zt_test_variable%"), u"value one");
    EXPECT_EQ(environmentVariableValue(u"%ZT_TEST_VARIABLE"), u"");
    EXPECT_EQ(environmentVariableValue(u"ZT_TEST_VARIABLE%"), u"");
    EXPECT_EQ(environmentVariableValue(u"%"), u"");
    EXPECT_EQ(environmentVariableValue(u""), u"");
    EXPECT_EQ(environmentVariableValue(u"ZT_TEST_UNDEFINED_NAME"), u"");
    EXPECT_EQ(environmentVariableValue(u"PATH"), environmentVariableValue(u"%PATH%"));
    EXPECT_FALSE(environmentVariableValue(u"PATH").empty());
    EXPECT_EQ(expandEnvironmentText(u"[%ZT_TEST_VARIABLE%] %NOPE% 100%"), u"[value one] %NOPE% 100%");
    // NOPE is undefined, so its text stays, and the percent sign after it is free to open the next
    // name. That leaves "%NOPE" followed by the value.
    EXPECT_EQ(expandEnvironmentText(u"%NOPE%ZT_TEST_VARIABLE%"), u"%NOPEvalue one");
    ::unsetenv("ZT_TEST_VARIABLE");
}

TEST(FileSystemLayer, ExecutablePathAndMissingVersionInfo) {
    EXPECT_EQ(host::nativeName(exePath), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(exeFolder, extractFilePath(exePath, true));
    // Passing true to extractFilePath keeps the closing separator.
    EXPECT_EQ(exeFolder.back(), u'/');
    // An executable without version information answers -1.
    EXPECT_EQ(FileSystem::fileVersionHigh(exePath), -1);
    AnsiString shortPath;
    EXPECT_FALSE(FileSystem::shortPathAnsi(u"/t\u00E9st", shortPath));
    // Although the call returns false, the output receives the path, with the accented letter as
    // two UTF-8 bytes.
    EXPECT_EQ(shortPath, "/t\xC3\xA9st");
}

} // namespace
} // namespace zt
