#include "imaging/gif/gif_lzw.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

// Copies n bytes that end at or before dest, in whole words: up to 7 bytes past dest + n are
// overwritten with bytes that later output replaces.
inline void copyString(uint8_t* dest, const uint8_t* source, int64_t n) {
    do {
        uint64_t word;
        std::memcpy(&word, source, 8);
        std::memcpy(dest, &word, 8);
        dest += 8;
        source += 8;
        n -= 8;
    } while (n > 0);
}

// All indices in one buffer: earlier strings can be copied from it.
struct IndexBuffer {
    static constexpr bool holdsOutput = true;
    uint8_t* __restrict indices;
    void put(int64_t p, uint8_t index) { indices[p] = index; }
};

// A window keeps only part of the output, so strings are always expanded on the stack.
struct WindowOutput {
    static constexpr bool holdsOutput = false;
    GifIndexWindow& window;
    void put(int64_t, uint8_t index) { window.put(index); }
};

} // namespace

void GifLzwReader::begin(uint8_t m) {
    ZT_ASSERT(m <= maxMinimumCodeSize, gifTexts::codeSizeTooLarge);
    minimumCodeSize_ = m;
    clearCode_ = 1 << m;
    endCode_ = clearCode_ + 1;
    codeSize_ = m + 1;
    limit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    bitPosition_ = 0;
    bitsAvailable_ = 0;
    byteCount_ = 2;
    zeroLengthSeen_ = false;
    firstCall_ = true;
    stackSize_ = 0;
}

void GifLzwReader::resetTable() {
    for (int32_t i = 0; i < clearCode_; ++i) {
        prefix_[i] = 0;
        suffix_[i] = static_cast<uint8_t>(i);
        stringLength_[i] = 1;
    }
    std::memset(prefix_ + clearCode_, 0, sizeof(prefix_[0]) * (tableSize - clearCode_));
    std::memset(suffix_ + clearCode_, 0, tableSize - clearCode_);
    codeSize_ = minimumCodeSize_ + 1;
    limit_ = 2 * clearCode_;
    nextCode_ = clearCode_ + 2;
    stackSize_ = 0;
    irregular_ = false;
}

int32_t GifLzwReader::loadAndReadCode(Stream& stream) {
    // Every image starts with a table reset, whether or not its data begins with a clear code.
    if (firstCall_) {
        firstCall_ = false;
        return clearCode_;
    }
    const int32_t n = codeSize_;
    // Sub-blocks may be as short as one byte, so a code can span several of them.
    while (bitPosition_ + n > bitsAvailable_) {
        if (zeroLengthSeen_) {
            if (bitPosition_ >= bitsAvailable_) logText(gifTexts::logCodeAfterEnd);
            return -1;
        }
        bits_[0] = bits_[byteCount_ - 2];
        bits_[1] = bits_[byteCount_ - 1];
        uint8_t length = 0;
        if (stream.read(&length, 0, 0, 1) != 1) return -1;
        int32_t got = 0;
        if (length == 0) {
            zeroLengthSeen_ = true;
        } else {
            got = stream.read(bits_, sizeof(bits_) - 1, 2, length);
            if (got < length) logText(gifTexts::logSubBlockCut);
        }
        byteCount_ = got + 2;
        bitPosition_ = bitPosition_ - bitsAvailable_ + 16;
        bitsAvailable_ = byteCount_ * 8;
    }
    ZT_ASSERT(bitPosition_ >> 3 <= 257, gifTexts::bitBufferOverrun);
    return takeCode();
}

bool GifLzwReader::expandOnStack(int32_t code) {
    stackSize_ = 0;
    int32_t cur = code;
    if (code >= nextCode_) {
        stack_[stackSize_++] = firstCode_;
        cur = oldCode_;
    }
    // A chain longer than the table has a cycle in it: corrupt data, not a string.
    while (cur >= clearCode_) {
        if (prefix_[cur] == cur) {
            logText(gifTexts::logSelfPrefix);
            return false;
        }
        if (stackSize_ > tableSize) return false;
        stack_[stackSize_++] = suffix_[cur];
        cur = prefix_[cur];
    }
    firstCode_ = suffix_[cur];
    stack_[stackSize_++] = firstCode_;
    addEntry(0, 0);
    oldCode_ = code;
    return true;
}

GifLzwReader::Result GifLzwReader::readIndices(Stream& stream, uint8_t* indices, int64_t count) {
    IndexBuffer output{indices};
    return decode(stream, output, count);
}

GifLzwReader::Result GifLzwReader::readIndices(Stream& stream, GifIndexWindow& window, int64_t count) {
    WindowOutput output{window};
    return decode(stream, output, count);
}

template <typename Output> GifLzwReader::Result GifLzwReader::decode(Stream& stream, Output& output, int64_t count) {
    int64_t p = 0;
    // Where the previous code's string begins in the output.
    int64_t oldStart = 0;
    while (p < count) {
        int32_t code = readCode(stream);
        if (code < 0) return Result::exhausted;
        if (code == clearCode_) {
            resetTable();
            do code = readCode(stream);
            while (code == clearCode_);
            if (code < 0) return Result::exhausted;
            firstCode_ = static_cast<uint8_t>(code);
            oldCode_ = code;
            irregular_ = code >= clearCode_;
            oldStart = p;
            output.put(p++, firstCode_);
            continue;
        }
        if (code == endCode_) {
            skipRemainingSubBlocks(stream);
            return Result::endedEarly;
        }
        if (code > nextCode_) irregular_ = true;
        if (irregular_ || !Output::holdsOutput) {
            if (!expandOnStack(code)) return Result::exhausted;
            const int64_t n = std::min<int64_t>(stackSize_, count - p);
            for (int64_t i = 0; i < n; ++i) output.put(p++, stack_[--stackSize_]);
            continue;
        }
        if constexpr (Output::holdsOutput) {
            uint8_t* __restrict indices = output.indices;
            const int64_t room = count - p;
            int32_t length;
            if (code < clearCode_) {
                length = 1;
                indices[p] = static_cast<uint8_t>(code);
            } else if (code < nextCode_) {
                length = stringLength_[code];
                copyString(indices + p, indices + stringStart_[code], std::min<int64_t>(length, room));
            } else {
                // The code being defined: the previous string and its own first index.
                const int32_t oldLength = stringLength_[oldCode_];
                length = oldLength + 1;
                copyString(indices + p, indices + oldStart, std::min<int64_t>(oldLength, room));
                if (oldLength < room) indices[p + oldLength] = firstCode_;
            }
            firstCode_ = indices[p];
            addEntry(oldStart, stringLength_[oldCode_] + 1);
            oldCode_ = code;
            oldStart = p;
            p += length;
        }
    }
    return Result::complete;
}

void GifLzwReader::skipRemainingSubBlocks(Stream& stream) {
    if (zeroLengthSeen_) return;
    zeroLengthSeen_ = true;
    skipSubBlocks(stream);
}

void GifLzwReader::skipSubBlocks(Stream& stream) {
    uint8_t length = 0;
    while (stream.read(&length, 0, 0, 1) == 1 && length != 0) stream.seek(stream.position() + length);
}

} // namespace zt
