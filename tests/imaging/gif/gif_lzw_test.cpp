#include "imaging/gif/gif_lzw.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "imaging/imaging_constants.h"
#include "tests/imaging/gif/gif_test_files.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::emittedCodes;
using test::lzwImageData;
using test::LzwOptions;
using test::memoryStreamOf;
using Result = GifLzwReader::Result;

struct Decoded {
    Result result;
    Bytes indices;
    int64_t position;
};

// Decodes count indices from image data that starts with its minimum code size byte.
Decoded decode(const Bytes& data, int64_t count) {
    auto stream = memoryStreamOf(data);
    auto reader = std::make_unique<GifLzwReader>();
    reader->begin(stream->readByte());
    Bytes indices(count + GifLzwReader::writeSlack);
    Result result = reader->readIndices(*stream, indices.data(), count);
    indices.resize(count);
    return {result, indices, stream->position()};
}

// The decoder as one code at a time through the prefix chain, the plain form that the
// reader's string copies must agree with, on any data.
Decoded decodeByChains(const Bytes& data, int64_t count) {
    const int m = data[0];
    const int clear = 1 << m, end = clear + 1;
    std::vector<int> prefix(4096), suffix(4096);
    Bytes bits;
    for (std::size_t i = 1; i < data.size() && data[i] != 0; i += data[i] + 1)
        bits.insert(bits.end(), data.begin() + i + 1, data.begin() + std::min(data.size(), i + 1 + data[i]));
    std::size_t bitPos = 0;
    int width = m + 1, limit = 2 * clear, next = clear + 2, oldCode = 0, first = 0;
    auto code = [&]() {
        if (bitPos + width > bits.size() * 8) return -1;
        int c = 0;
        for (int i = 0; i < width; ++i, ++bitPos) c |= (bits[bitPos / 8] >> bitPos % 8 & 1) << i;
        return c;
    };
    Bytes out;
    bool afterClear = false;
    int c = clear;
    for (;;) {
        if (static_cast<int64_t>(out.size()) >= count) break;
        if (c == clear) {
            for (int i = 0; i < 4096; ++i) prefix[i] = 0, suffix[i] = i < clear ? i : 0;
            width = m + 1, limit = 2 * clear, next = clear + 2;
            afterClear = true;
        } else if (afterClear) {
            afterClear = false;
            first = oldCode = c;
            out.push_back(static_cast<uint8_t>(c));
        } else if (c == end) {
            return {Result::endedEarly, out, 0};
        } else {
            std::vector<int> stack;
            int cur = c;
            if (c >= next) stack.push_back(first), cur = oldCode;
            while (cur >= clear) {
                if (stack.size() > 4096) return {Result::exhausted, out, 0};
                stack.push_back(suffix[cur]);
                cur = prefix[cur];
            }
            first = suffix[cur];
            stack.push_back(first);
            if (next < 4096) {
                prefix[next] = oldCode, suffix[next] = first, ++next;
                if (next >= limit && limit < 4096) limit *= 2, ++width;
            }
            oldCode = c;
            while (!stack.empty() && static_cast<int64_t>(out.size()) < count) {
                out.push_back(static_cast<uint8_t>(stack.back()));
                stack.pop_back();
            }
        }
        if (static_cast<int64_t>(out.size()) >= count) break;
        c = code();
        if (c < 0) return {Result::exhausted, out, 0};
    }
    return {Result::complete, out, 0};
}

Bytes patternIndices(std::size_t n, int colours, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes indices(n);
    // Runs and repeats, so that long strings and the growing code widths are exercised.
    for (std::size_t i = 0; i < n; ++i)
        indices[i] = static_cast<uint8_t>(random() % 4 == 0 ? random() % colours : (i / 7 + i % 3) % colours);
    return indices;
}

struct RoundTrip {
    const char* name;
    int colours;
    std::size_t count;
    LzwOptions options;
};

TEST(GifLzwReader, DecodesWhatAnEncoderWrote) {
    const RoundTrip cases[] = {
        {"two colours, smallest code size", 2, 3000, {1}},
        {"four colours", 4, 5000, {2}},
        {"full table, cleared", 256, 60000, {8}},
        {"clear after every three codes", 256, 5000, {8, 3}},
        {"full table kept, 12-bit codes", 16, 80000, {4, 0, false}},
        {"one-byte sub-blocks", 256, 4000, {8, 0, true, 1}},
        {"largest code size", 256, 20000, {11}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes indices = patternIndices(c.count, c.colours, 7);
        const Bytes data = lzwImageData(indices, c.options);
        Decoded d = decode(data, static_cast<int64_t>(indices.size()));
        EXPECT_EQ(d.result, Result::complete);
        EXPECT_EQ(d.indices, indices);
    }
}

// 400 codes of minimum code size m after a clear: roots, codes in the table, codes past it and
// now and then a clear, never the end code.
Bytes arbitraryCodes(std::mt19937& random, int m) {
    const int clear = 1 << m;
    std::vector<int> codes{clear};
    int next = clear + 2;
    for (int i = 0; i < 400; ++i) {
        int roll = static_cast<int>(random() % 100);
        const int inTable = clear + 2 + static_cast<int>(random() % std::max(1, next - clear - 2));
        const int pastTable = next + static_cast<int>(random() % 3);
        int code = roll < 2    ? clear
                   : roll < 50 ? static_cast<int>(random() % clear)
                   : roll < 97 ? std::min(inTable, next - 1)
                               : pastTable;
        if (code == clear + 1) code = 0;
        codes.push_back(code);
        next = code == clear ? clear + 2 : std::min(next + 1, 4095);
    }
    return emittedCodes(m, codes);
}

TEST(GifLzwReader, AgreesWithThePrefixChainsOnArbitraryCodes) {
    // Codes past the table, non-root codes after a clear and cycles in the chains: the
    // reader must produce what walking the chains produces, and stop where it stops.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Bytes data = arbitraryCodes(random, 2 + round % 3);
        Decoded expected = decodeByChains(data, 700);
        Decoded actual = decode(data, 700);
        EXPECT_EQ(actual.result, expected.result);
        EXPECT_EQ(Bytes(actual.indices.begin(), actual.indices.begin() + expected.indices.size()), expected.indices);
    }
}

TEST(GifLzwReader, AWindowKeepsWhatTheBufferHolds) {
    // Rows of 25 indices; the window keeps the first 9 columns of every third row. Both forms read
    // the same codes, give the same result and the same indices where the window keeps them.
    constexpr int32_t width = 25, columns = 9, count = 700;
    Bytes keepRow(count / width + 1);
    for (std::size_t r = 0; r < keepRow.size(); ++r) keepRow[r] = r % 3 == 0;
    std::mt19937 random(5);
    std::vector<Bytes> inputs;
    for (int round = 0; round < 100; ++round) inputs.push_back(arbitraryCodes(random, 2 + round % 3));
    inputs.push_back(lzwImageData(patternIndices(count, 16, 3), {4}));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const Decoded whole = decode(inputs[i], count);
        auto stream = memoryStreamOf(inputs[i]);
        auto reader = std::make_unique<GifLzwReader>();
        reader->begin(stream->readByte());
        Bytes kept(count);
        GifIndexWindow window{kept.data(), width, columns, keepRow.data()};
        EXPECT_EQ(reader->readIndices(*stream, window, count), whole.result);
        EXPECT_EQ(stream->position(), whole.position);
        Bytes expected;
        for (int32_t p = 0; p < count; ++p)
            if (p % width < columns && keepRow[p / width]) expected.push_back(whole.indices[p]);
        const std::size_t filled = static_cast<std::size_t>(window.out - kept.data());
        ASSERT_LE(filled, expected.size());
        // A result other than complete leaves the rest of both outputs unspecified.
        if (whole.result == Result::complete) {
            EXPECT_EQ(filled, expected.size());
        }
        EXPECT_EQ(Bytes(kept.begin(), kept.begin() + long(filled)),
                  Bytes(expected.begin(), expected.begin() + long(filled)));
    }
}

TEST(GifLzwReader, StopsOnHostileCodes) {
    // Minimum code size 2: clear 4, end 5, first free entry 6.
    struct Case {
        const char* name;
        std::vector<int> codes;
        Result result;
        Bytes indices;
    };
    const Case cases[] = {
        // 7 right after the clear is not a root: entry 6 gets prefix 7, and 6 read as the entry
        // being defined gives entry 7 prefix 6. Following 6 then never ends.
        {"cycle of two entries", {4, 7, 6, 0, 6}, Result::exhausted, {7, 0, 0, 7, 0}},
        // 7 lies past the table; the next entry made is 7, with the previous code, 7, as prefix.
        {"entry that is its own prefix", {4, 0, 7, 6, 7}, Result::exhausted, {0, 0, 0, 0, 0}},
        {"end code before the last index", {4, 1, 2, 5}, Result::endedEarly, {1, 2}},
        {"data ends", {4, 1, 2}, Result::exhausted, {1, 2}},
        // The code after a clear is taken as it stands, even the end code.
        {"end code right after a clear", {4, 5, 0, 0, 0, 0, 0, 0, 0, 0}, Result::complete, {5, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(emittedCodes(2, c.codes), 8);
        EXPECT_EQ(d.result, c.result);
        if (!c.indices.empty()) {
            const Bytes got(d.indices.begin(), d.indices.begin() + c.indices.size());
            EXPECT_EQ(got, c.indices);
        }
    }
}

std::vector<String> logged;

TEST(GifLzwReader, LogsEachFindingInTheData) {
    const LogTextHook saved = logTextHook;
    logTextHook = [](const String& text) { logged.push_back(text); };
    struct Case {
        const char* name;
        Bytes data;
        const char16_t* line;
    };
    Bytes cut = lzwImageData(Bytes(40, 1), {2});
    cut.resize(cut.size() - 3);
    const Case cases[] = {
        {"entry that is its own prefix", emittedCodes(2, {4, 0, 7, 6, 7}), gifTexts::logSelfPrefix},
        {"sub-block longer than the file", cut, gifTexts::logSubBlockCut},
        // Codes of 3, 3, 3, 3 and 4 bits end exactly with the data.
        {"code asked for after the last sub-block", emittedCodes(2, {4, 1, 1, 1, 1}), gifTexts::logCodeAfterEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        decode(c.data, 40);
        EXPECT_EQ(logged, std::vector<String>{c.line});
    }
    logTextHook = saved;
}

TEST(GifLzwReader, CodeSizeOfTwelveIsAnAssertion) {
    auto reader = std::make_unique<GifLzwReader>();
    EXPECT_ASSERTION(reader->begin(12), "code size");
    EXPECT_ASSERTION(reader->begin(255), "code size");
}

TEST(GifLzwReader, ReadsNoFurtherThanTheLastNeededCode) {
    const Bytes indices = patternIndices(2000, 256, 3);
    Bytes data = lzwImageData(indices, {8, 0, true, 40});
    // Only the first half of the indices is asked for: the reader stops inside the data.
    Decoded half = decode(data, 1000);
    EXPECT_EQ(half.result, Result::complete);
    EXPECT_LT(half.position, static_cast<int64_t>(data.size()) - 41);

    auto stream = memoryStreamOf(data);
    auto reader = std::make_unique<GifLzwReader>();
    reader->begin(stream->readByte());
    Bytes out(1000 + GifLzwReader::writeSlack);
    reader->readIndices(*stream, out.data(), 1000);
    reader->skipRemainingSubBlocks(*stream);
    EXPECT_EQ(stream->position(), static_cast<int64_t>(data.size()));
}

} // namespace
} // namespace zt
