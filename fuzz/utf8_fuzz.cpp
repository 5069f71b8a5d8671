// UTF-8 from files: classification, decoding, hashing and comparison must agree with each other
// on any bytes, and never read past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/text/text_hash.h"
#include "foundation/text/utf16.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zt::fuzz::startFoundationModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    int32_t length = static_cast<int32_t>(size);
    int32_t high = length - 1;
    int32_t position = 0, units = 0;
    zt::Utf8Class kind = zt::classifyUtf8(data, length, position, units, length);
    zt::String text;
    bool valid = zt::tryUtf8ToUtf16(data, length, 0, length, text);
    if (valid != (kind <= zt::utf8Multibyte)) std::abort();
    for (int32_t p = 0; p <= high;) zt::utf8DecodeStep(data, high, p);
    uint32_t hash = zt::hashUtf8IgnoreCase(data, 0, high);
    zt::hashUtf8(data, 0, high);
    int32_t a = 0, b = 0;
    if (zt::compareUtf8IgnoringCase(data, high, data, high, a, b) != 0) std::abort();
    if (!valid) return 0;
    if (static_cast<int32_t>(text.size()) != units) std::abort();
    // A valid text hashes and compares alike in both forms, and survives a round trip.
    if (zt::hashStringIgnoreCase(text, 1, units) != hash) std::abort();
    if (zt::compareUtf8WithUtf16IgnoringCase(data, high, 0, high, text, 1, units) != 0) std::abort();
    if (zt::utf8ToUtf16(zt::utf16ToUtf8(text)) != text) std::abort();
    return 0;
}
