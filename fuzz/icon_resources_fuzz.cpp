// PE files and icon or cursor files from anywhere: the resource walk must end, icon groups must
// rebuild or fail cleanly with the stream put back, and icon files must read, choose and decode
// their entries or fail cleanly, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/core/errors.h"
#include "foundation/streams/stream.h"
#include "fuzz/loader_fuzz_support.h"
#include "imaging/icons/icon_file.h"
#include "imaging/icons/icon_group.h"
#include "imaging/icons/pe_resources.h"

namespace {

// Icon groups rebuilt per input and entries decoded per icon file: enough to reach every path.
constexpr int32_t maxGroups = 4;
constexpr int32_t maxEntries = 4;

// The pixel count the image at the offset declares (PNG or DIB); legal pictures too large for
// fuzzing are skipped.
bool smallImage(zt::Stream& stream, int64_t at) {
    uint8_t b[24] = {};
    stream.seek(at);
    const int32_t got = stream.read(b, 23, 0, 24);
    stream.seek(at);
    if (got < 24) return true;
    const auto le = [&](int i) { return uint64_t(b[i] | b[i + 1] << 8 | b[i + 2] << 16) | uint64_t(b[i + 3]) << 24; };
    const auto be = [&](int i) { return uint64_t(b[i]) << 24 | uint64_t(b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]); };
    const bool png = b[0] == 0x89 && b[1] == 'P';
    const uint64_t width = png ? be(16) : le(4);
    const uint64_t height = png ? be(20) : uint64_t(std::abs(int64_t(int32_t(le(8)))));
    return width * height <= uint64_t(zt::fuzz::maxFuzzPixels);
}

void exerciseIconFile(zt::Stream& stream) {
    try {
        zt::Ref<zt::IconFile> file = zt::IconFile::create(&stream, false, u"fuzz.ico");
        for (int32_t i = 0; i < file->count() && i < maxEntries; ++i)
            if (smallImage(stream, file->basePosition() + file->entries()[i].imageOffset)) file->loadEntry(i);
        const int32_t best = file->bestEntryIndex(16, 16);
        if (best >= 0 && smallImage(stream, file->basePosition() + file->entries()[best].imageOffset))
            file->bestEntry(16, 16, true);
    } catch (const zt::StreamReadError&) {
        // A directory cut short.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startImagingModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1 << 20)) return 0;
    zt::Ref<zt::MemoryStream> stream = zt::fuzz::streamOf(data, size);
    zt::Ref<zt::PeResourceReader> reader = zt::PeResourceReader::create();
    if (reader->read(*stream)) {
        int32_t groups = 0;
        for (int32_t i = 0; i < reader->entryCount() && groups < maxGroups; ++i) {
            const zt::PeResourceEntry* entry = reader->entry(i);
            if (entry->type != zt::iconGroupResourceType) continue;
            ++groups;
            stream->seek(1);
            zt::Ref<zt::MemoryStream> rebuilt = zt::MemoryStream::create();
            bool ok = false;
            try {
                ok = zt::iconGroupToIcoStream(stream.get(), rebuilt.get(), entry);
            } catch (const zt::StreamError&) {
                // The output could not grow.
            }
            if (stream->position() != 1) std::abort();
            if (!ok) continue;
            rebuilt->seek(0);
            exerciseIconFile(*rebuilt);
        }
    }
    stream->seek(0);
    exerciseIconFile(*stream);
    return 0;
}
