// Settings texts from files: the reader takes any bytes (UTF-8 with a mark, UTF-16 or 8-bit
// text), and the tree it builds writes back to a text that reads as the same tree: written a
// second time, the text is the same. The escaped one-line form reads back as what it encodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/settings/settings_text.h"
#include "foundation/settings/settings_tree.h"
#include "foundation/streams/stream.h"
#include "fuzz/fuzz_support.h"

namespace {

zt::Bytes written(const zt::SettingsDocument& document) {
    zt::Ref<zt::MemoryStream> out = zt::MemoryStream::create();
    if (!document.saveToStream(out.get(), true)) std::abort();
    return zt::Bytes(out->memory(), out->memory() + out->size());
}

zt::Ref<zt::SettingsDocument> read(const uint8_t* data, size_t size) {
    zt::Ref<zt::MemoryStream> in = zt::fuzz::streamOf(data, size);
    auto document = zt::Ref<zt::SettingsDocument>::adopt(zt::newSettingsDocument());
    if (!document->loadFromStream(in.get())) std::abort();
    return document;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startFoundationModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const zt::Bytes first = written(*read(data, size));
    if (written(*read(first.data(), first.size())) != first) std::abort();

    // Encoding drops control characters and writes every line break as one escape, so the
    // encoded form of what an escaped text stands for is the same after one more round.
    const zt::Utf8Text text = zt::assignUtf8Bytes(zt::Bytes(data, data + size));
    const zt::Utf8Text encoded = zt::encodeSettingsText(zt::unescapeToString(text));
    if (!(zt::encodeSettingsText(zt::unescapeToString(encoded)) == encoded)) std::abort();
    return 0;
}
