// Deflate data from files (the container's payload, compressed chunks): the inflate streams and
// the one-pass inflater come up short or raise ZlibStreamError on any bytes, and agree with each
// other: one large read, reads of a few bytes and a read after rewinding give the same bytes, up
// to where the data fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/core/errors.h"
#include "foundation/streams/compression_stream.h"
#include "foundation/streams/stream.h"
#include "fuzz/fuzz_support.h"

namespace {

// Beyond this every stream stops reading: a few bytes of deflate data can stand for megabytes.
constexpr int32_t outputLimit = 1 << 20;

// Reads the stream in pieces of the given sizes, in turn, until it ends, fails or passes the limit.
zt::Bytes readAll(zt::Stream& stream, std::initializer_list<int32_t> pieces) {
    zt::Bytes out;
    uint8_t buffer[4096];
    zt::tryDecode([&] {
        for (bool more = true; more && static_cast<int32_t>(out.size()) < outputLimit;)
            for (int32_t piece : pieces) {
                const int32_t got = stream.readInto(buffer, sizeof buffer - 1, piece);
                out.insert(out.end(), buffer, buffer + got);
                if (got == 0) {
                    more = false;
                    break;
                }
            }
    });
    return out;
}

// Where the data fails is the same for every way of reading, but bytes inflated in the call that
// fails are lost: the shorter result must begin the longer one.
void expectPrefix(const zt::Bytes& a, const zt::Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    if (!std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin())) std::abort();
}

template <typename Make> void checkStream(Make make) {
    zt::Ref<zt::Stream> whole, small;
    if (!zt::tryDecode([&] { whole = make(); }) || !zt::tryDecode([&] { small = make(); })) return;
    const zt::Bytes once = readAll(*whole, {4096});
    const zt::Bytes bytewise = readAll(*small, {1, 7, 3});
    expectPrefix(once, bytewise);
    zt::Bytes again;
    if (zt::tryDecode([&] { whole->seek(0); })) again = readAll(*whole, {4096});
    expectPrefix(once, again);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startFoundationModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    zt::Ref<zt::MemoryStream> source = zt::fuzz::streamOf(data, size);
    // Each stream starts where the source stands when it is made.
    checkStream([&] {
        source->seek(0);
        return zt::Ref<zt::Stream>(zt::InflateStream::create(*source));
    });
    checkStream([&] {
        source->seek(0);
        return zt::Ref<zt::Stream>(zt::RawInflateStream::create(*source, -1));
    });

    // The one-pass inflater over the same raw data gives what the raw stream gives.
    zt::Ref<zt::MemoryStream> output = zt::MemoryStream::create();
    zt::Ref<zt::RawInflater> inflater = zt::RawInflater::create();
    source->seek(0);
    zt::tryDecode([&] { zt::inflateStreamToStream(*inflater, *source, *output); });
    zt::Ref<zt::Stream> raw;
    source->seek(0);
    if (!zt::tryDecode([&] { raw = zt::RawInflateStream::create(*source, -1); })) return 0;
    const zt::Bytes streamed = readAll(*raw, {4096});
    expectPrefix(zt::Bytes(output->memory(), output->memory() + output->size()), streamed);
    return 0;
}
