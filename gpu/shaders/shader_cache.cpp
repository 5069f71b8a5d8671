/*
 * Decides for one program at a time whether its built-in code or a freshly compiled override is
 * used. loadShaderCode finds the override source, compares its stamp with the remembered one, and
 * compiles it through the hook when they differ. Both settings documents are created together on
 * the first override and shared through cache() until saveShaderCache writes and drops them.
 * Failures to read or compile end in the built-in code, so the caller gets usable bytes without
 * handling file errors.
 */
#include "gpu/shaders/shader_cache.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/errors.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/streams/file_stream.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/clock.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_shader.h"
#include "host/kernel/files.h"
#include "platform/files/directory_entries.h"

namespace zt {

namespace {

struct CacheDocuments {
    Ref<SettingsDocument> read;
    Ref<SettingsDocument> write;
};

CacheDocuments& cache() {
    static CacheDocuments documents;
    return documents;
}

// Only the low 32 bits of the size count, shown as a signed number: 3,000,000,000 bytes appear as
// -1294967296. That is enough, as stamps are just compared for equality.
String stampOf(const DirectoryEntry& entry) {
    return intToStr(static_cast<int32_t>(static_cast<uint32_t>(entry.size))) + shaderStampSeparator +
           formatDateAndTime(entry.lastWrite, String(), timeHours | timeMinutes | timeSeconds | timeMilliseconds);
}

Bytes readWholeFile(const String& path) {
    Ref<FileStream> stream =
        FileStream::createAndOpen(path, host::GENERIC_READ, host::FILE_SHARE_READ, host::OPEN_EXISTING);
    Bytes bytes(static_cast<std::size_t>(std::max<int64_t>(stream->size(), 0)));
    // The buffer shrinks to what was really read, in case the file became shorter after its size
    // was taken.
    bytes.resize(static_cast<std::size_t>(stream->readFully(bytes.data(), static_cast<int32_t>(bytes.size()))));
    return bytes;
}

void writeWholeFile(const String& path, const Bytes& bytes) {
    Ref<FileStream> stream = FileStream::createAndOpen(
        path, host::GENERIC_WRITE, host::FILE_SHARE_READ | host::FILE_SHARE_WRITE | host::FILE_SHARE_DELETE,
        host::OPEN_ALWAYS);
    stream->writeExact(bytes.data(), static_cast<int32_t>(bytes.size()));
    // OPEN_ALWAYS keeps the old content, so the tail must be cut: writing 700 bytes over a
    // 900-byte file would leave 200 old ones.
    stream->setSize(static_cast<int64_t>(bytes.size()));
}

bool startsWithErrorMarker(const Bytes& code) {
    const std::size_t length = std::strlen(shaderErrorMarker);
    return code.size() >= length && std::equal(shaderErrorMarker, shaderErrorMarker + length, code.begin());
}

} // namespace

Bytes loadShaderCode(const Bytes& builtIn, const String& name) {
    const String sourcePath = shaderSourcePrefix + name + shaderSourceSuffix;
    DirectoryEntry entry;
    if (!shaderCompileHook || !findDirectoryEntry(sourcePath, entry) || entry.isDirectory) return builtIn;
    CacheDocuments& documents = cache();
    if (!documents.read) {
        documents.read = Ref<SettingsDocument>::adopt(newSettingsDocument());
        // A missing cache file is an empty document.
        documents.read->loadFromFile(shaderCacheFile);
        documents.write = Ref<SettingsDocument>::adopt(newSettingsDocument());
        documents.write->assignFrom(documents.read.get());
    }
    const String stamp = stampOf(entry);
    // The comparison uses the document as it was loaded, not the one receiving new stamps. A
    // second load in the same run therefore compiles the source again instead of falling back to
    // the built-in code.
    if (readSetting(documents.read.get(), shaderCacheSection, name, String()) == stamp) return builtIn;
    // Stored before compiling: a source that fails gives the built-in code until it changes again.
    writeSetting(documents.write.get(), shaderCacheSection, name, stamp);
    Bytes code;
    try {
        const Bytes source = readWholeFile(sourcePath);
        // The hook can report success and still deliver error text, so the marker is tested as
        // well.
        if (!shaderCompileHook(code, source, false, 0) || startsWithErrorMarker(code)) return builtIn;
    } catch (const Exception&) {
        // The source went away or cannot be read since it was found.
        return builtIn;
    }
    try {
        writeWholeFile(shaderOutputPrefix + name + shaderOutputSuffix, code);
    } catch (const Exception&) {
        // The compiled code is used all the same; only the copy beside the source is missing.
    }
    return code;
}

void saveShaderCache() {
    CacheDocuments& documents = cache();
    if (documents.read && documents.write) documents.write->saveToFile(shaderCacheFile);
    // With both dropped, a later override would load the cache file anew.
    documents.read.reset();
    documents.write.reset();
}

} // namespace zt
