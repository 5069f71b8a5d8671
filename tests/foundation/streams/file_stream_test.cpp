/*
 * Exercises file streams from opening to closing: how a file is created, kept or emptied, position
 * and size rules, the error each operation raises, copying, saving and opening beneath a folder.
 * The first three tests use real files in a temporary folder. The others install a
 * MemoryFileSystem, which can inject failures, cut writes short and count open handles. It is
 * installed before a stream opens and outlives it, because locals are destroyed in reverse order.
 */
#include "foundation/streams/file_stream.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "foundation/files/file_system.h"
#include "host/kernel/errors.h"
#include "host/kernel/file_names.h"
#include "tests/foundation/streams/probe_stream.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using host::FILE_SHARE_READ;
using host::GENERIC_READ;
using host::GENERIC_WRITE;
using test::MemoryFileSystem;
using test::ProbeStream;

Bytes bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Buffers are passed with the index of their last byte before the count, hence size - 1, which is
// -1 with a count of 0 for an empty stream. Trimming to the count returned makes a short read show
// up as different content.
Bytes readAll(Stream& s) {
    s.seek(0);
    Bytes out(static_cast<size_t>(s.size()));
    out.resize(static_cast<size_t>(s.readInto(out.data(), int32_t(out.size()) - 1, int32_t(out.size()))));
    return out;
}

TEST(FileStream, DispositionsCreateKeepOrEmptyTheFile) {
    test::TempFolder folder;
    const String name = host::wideName(folder.file("note.txt"));
    EXPECT_FALSE(openFileForReading(name));

    auto created = createFileForWriting(name, true);
    ASSERT_TRUE(created);
    created->writeAnsiText("hello");
    EXPECT_EQ(created->size(), 5);
    EXPECT_EQ(created->fileName(), name);
    created.reset();

    // Without truncation the content stays and the position is 0: three bytes overwrite three.
    auto kept = createFileForWriting(name, false);
    EXPECT_EQ(kept->position(), 0);
    kept->writeAnsiText("HEL");
    EXPECT_EQ(readAll(*kept), bytes("HELlo"));
    // Open for writing here, the file refuses a reader that shares reading only.
    EXPECT_FALSE(openFileForReading(name));
    kept.reset();

    auto reader = openFileForReading(name);
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader), bytes("HELlo"));
    EXPECT_THROW(reader->writeByte(1), StreamWriteError);
    reader.reset();

    auto emptied = createFileForWriting(name, true);
    EXPECT_EQ(emptied->size(), 0);
}

TEST(FileStream, OpenFailureRaisesTheFileNameAndLeavesTheStreamClosed) {
    test::TempFolder folder;
    const String name = host::wideName(folder.file("missing.bin"));
    // create gives a stream without a file, so the object survives the failed open and its closed
    // state can be checked afterwards.
    auto stream = FileStream::create();
    try {
        stream->open(name, GENERIC_READ, FILE_SHARE_READ, host::OPEN_EXISTING);
        ADD_FAILURE() << "opened a missing file";
    } catch (const FileOpenError& e) {
        EXPECT_EQ(e.message(), folder.file("missing.bin"));
    }
    EXPECT_FALSE(stream->isOpen());
    // Closed: clear does nothing, the other operations raise stream errors.
    stream->clear();
    EXPECT_THROW(stream->position(), StreamError);
    EXPECT_THROW(stream->size(), StreamError);
    uint8_t b;
    EXPECT_THROW(stream->readInto(&b, 0, 1), StreamReadError);
    EXPECT_THROW(stream->seek(1), StreamSeekError);
    auto source = ProbeStream::create({1, 2});
    // A closed target copies nothing and returns 0 instead of raising, even with two bytes waiting
    // in the source. A missing folder likewise makes saveStreamToFile return false.
    EXPECT_EQ(stream->copyFrom(*source, 2), 0);
    EXPECT_FALSE(saveStreamToFile(*source, host::wideName(folder.file("no/such/folder/x"))));
}

TEST(FileStream, SizeChangesKeepThePositionAndWritesExtendTheFile) {
    test::TempFolder folder;
    auto file = createFileForWriting(host::wideName(folder.file("sized.bin")), true);
    file->writeAnsiText("0123456789");
    file->seek(8);
    // Shrinking to 4 leaves the position at 8, so the next byte lands at offset 8 and the size
    // becomes 9.
    file->setSize(4);
    EXPECT_EQ(file->size(), 4);
    EXPECT_EQ(file->position(), 8);
    file->writeByte('X');
    EXPECT_EQ(file->size(), 9);
    // A seek past the end is allowed too.
    file->seek(20);
    EXPECT_EQ(file->position(), 20);
    EXPECT_EQ(file->size(), 9);
    file->clear();
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->position(), 0);
}

TEST(FileStream, FailuresBelowBecomeTheStreamErrorOfTheOperation) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/data.bin", bytes("abcdef"));
    auto file = createFileForWriting(u"/data.bin", false);
    ASSERT_TRUE(file);
    uint8_t buffer[4];
    using Operation = MemoryFileSystem::Operation;
    // setEnd appears twice because setSize and clear both move the end of the file. Each lambda
    // holds its own EXPECT_THROW, since the macro needs the exception type at compile time.
    const std::pair<Operation, std::function<void()>> cases[] = {
        {Operation::read, [&] { EXPECT_THROW(file->readInto(buffer, 3, 4), StreamReadError); }},
        {Operation::write, [&] { EXPECT_THROW(file->writeFrom(buffer, 3, 4), StreamWriteError); }},
        {Operation::seek, [&] { EXPECT_THROW(file->seek(2), StreamSeekError); }},
        {Operation::size, [&] { EXPECT_THROW(file->size(), StreamError); }},
        {Operation::setEnd, [&] { EXPECT_THROW(file->setSize(2), StreamError); }},
        {Operation::setEnd, [&] { EXPECT_THROW(file->clear(), StreamError); }},
    };
    for (const auto& [operation, expect] : cases) {
        memory.injectFailure(operation, host::ERROR_READ_FAULT);
        expect();
        memory.clearFailures();
    }
    try {
        memory.injectFailure(Operation::read, host::ERROR_READ_FAULT);
        file->readInto(buffer, 3, 4);
    } catch (const StreamReadError& e) {
        // The stream error carries the system's text for the code injected below it, so the cause
        // survives the change of error type.
        EXPECT_EQ(e.message(), systemErrorMessage(int32_t(host::ERROR_READ_FAULT)));
    }
    memory.clearFailures();

    // Closing fails, yet the stream is closed and its end does not fail again.
    memory.injectFailure(Operation::close, host::ERROR_READ_FAULT);
    EXPECT_THROW(file->close(), FileOperationError);
    EXPECT_FALSE(file->isOpen());
    memory.clearFailures();
    file.reset();
}

TEST(FileStream, CopyFromSizesItsBufferAndFailsOnAShortWrite) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    const Bytes three(3 << 20, 7);

    auto known = ProbeStream::create(three);
    auto file = createFileForWriting(u"/copy.bin", true);
    EXPECT_EQ(file->copyFrom(*known, int64_t(three.size())), int64_t(three.size()));
    // One read of all 3 MiB, well above the 0x100001 bytes used when the size is unknown, shows
    // that the buffer was sized from the source.
    EXPECT_EQ(known->reads, std::vector<int32_t>{3 << 20});
    EXPECT_EQ(memory.content(u"/copy.bin"), three);

    auto unknown = ProbeStream::create(three);
    unknown->reportedSize = -1;
    file->seek(0);
    // The first read takes a full 0x100001 bytes and the second the 10 left over. Here the count
    // ends the copy, not the end of the source.
    EXPECT_EQ(file->copyFrom(*unknown, 0x100001 + 10), 0x100001 + 10);
    EXPECT_EQ(unknown->reads, (std::vector<int32_t>{0x100001, 10}));

    auto small = ProbeStream::create(Bytes(100, 1));
    file->seek(0);
    // A write now takes at most 60 bytes, so the 100-byte copy and the 70-byte text both come up
    // short.
    memory.setShortWrites(60);
    EXPECT_THROW(file->copyFrom(*small, 100), StreamWriteError);
    EXPECT_THROW(file->writeAnsiText("more than sixty bytes of text, more than sixty bytes of text, and more"),
                 StreamWriteError);
}

TEST(FileStream, SaveStreamToFileWritesEverythingAndKeepsTheSourcePosition) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/out.bin", bytes("old content that is longer"));
    auto source = ProbeStream::create(bytes("new"));
    // Saving from position 2 would write only "w". The whole "new" shows that saving starts at 0
    // and then puts the position back.
    source->seek(2);
    EXPECT_TRUE(saveStreamToFile(*source, u"/out.bin"));
    EXPECT_EQ(memory.content(u"/out.bin"), bytes("new"));
    EXPECT_EQ(source->position(), 2);
    EXPECT_EQ(memory.openHandleCount(), 0u);

    memory.setShortWrites(1);
    // A short write turns into false, and the source position and the file handle are still
    // restored and released on this path.
    EXPECT_FALSE(saveStreamToFile(*source, u"/out.bin"));
    EXPECT_EQ(source->position(), 2);
    EXPECT_EQ(memory.openHandleCount(), 0u);
}

TEST(FileStream, OpenBeneathReadsInsideTheFolderAndReportsWhyNot) {
    MemoryFileSystem memory;
    MemoryFileSystem::Installation installed(memory);
    memory.addFile(u"/doc/pages/a.txt", bytes("inside"));
    memory.addFile(u"/secret.txt", bytes("outside"));
    uint32_t error = 0;
    {
        Ref<FileStream> stream = FileStream::openBeneath(u"/doc", u"pages/a.txt", error);
        ASSERT_TRUE(stream);
        EXPECT_EQ(error, host::ERROR_SUCCESS);
        EXPECT_EQ(readAll(*stream), bytes("inside"));
        EXPECT_EQ(stream->fileName(), u"/doc/pages/a.txt");
    }
    // This file exists, so it is the climb out of the folder that is refused, with another code
    // than a missing file gets.
    EXPECT_FALSE(FileStream::openBeneath(u"/doc", u"../secret.txt", error));
    EXPECT_EQ(error, host::ERROR_INVALID_NAME);
    EXPECT_FALSE(FileStream::openBeneath(u"/doc", u"pages/b.txt", error));
    EXPECT_EQ(error, host::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(memory.openHandleCount(), 0u);
}

} // namespace
} // namespace zt
