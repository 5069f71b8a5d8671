#pragma once
// GifLzwReader: the variable-length LZW decoder of GIF image data, reading the data sub-blocks
// straight from the stream. Its whole state is this one record: nothing is allocated per code.
#include <cstdint>

#include "foundation/streams/stream.h"

namespace zt {

// Where the indices of a frame go when only its top-left part is kept: of each row whose flag
// is set (rows in stream order), the first `columns` indices, one kept row after another.
struct GifIndexWindow {
    uint8_t* out = nullptr;
    int32_t width = 0;
    int32_t columns = 0;
    const uint8_t* keepRow = nullptr;
    int32_t x = 0;
    int64_t row = 0;

    void put(uint8_t index) {
        if (x < columns && keepRow[row]) *out++ = index;
        if (++x == width) {
            x = 0;
            ++row;
        }
    }
};

class GifLzwReader {
public:
    enum class Result {
        complete,   // every index was filled
        exhausted,  // the data ran out (or a code chain never reached a root)
        endedEarly, // the end code came before the last index
    };

    // Bytes past the last index that readIndices may scribble on: strings are copied in words.
    static constexpr int64_t writeSlack = 8;

    // The largest minimum code size: codes never exceed 12 bits.
    static constexpr uint8_t maxMinimumCodeSize = 11;

    // Prepares for one image of minimum code size m; above maxMinimumCodeSize is an assertion
    // failure, so callers check the byte they read.
    void begin(uint8_t m);
    // Fills indices[0 .. count - 1] in stream order. Nothing past the last needed code is read.
    Result readIndices(Stream& stream, uint8_t* indices, int64_t count);
    // Decodes count indices as the form above does, handing each to the window, which keeps
    // what it wants: the same codes are read and the same result given.
    Result readIndices(Stream& stream, GifIndexWindow& window, int64_t count);
    // Passes over the rest of the image data up to and including its zero-length sub-block.
    void skipRemainingSubBlocks(Stream& stream);
    // Passes over data sub-blocks from the position up to and including the zero-length one, or
    // to the end of the data.
    static void skipSubBlocks(Stream& stream);

private:
    static constexpr int32_t tableSize = 4096;

    // A code of codeSize_ bits; -1 when the data is exhausted.
    int32_t readCode(Stream& stream) {
        return bitPosition_ + codeSize_ <= bitsAvailable_ ? takeCode() : loadAndReadCode(stream);
    }
    // The first code of an image, and codes that need the next sub-blocks.
    int32_t loadAndReadCode(Stream& stream);
    // The code at the bit position, whose bits are all in the buffer.
    int32_t takeCode() {
        const int32_t index = bitPosition_ >> 3;
        const uint32_t word = bits_[index] | uint32_t(bits_[index + 1]) << 8 | uint32_t(bits_[index + 2]) << 16;
        const int32_t code = static_cast<int32_t>(word >> (bitPosition_ & 7) & ((1u << codeSize_) - 1));
        bitPosition_ += codeSize_;
        return code;
    }
    void resetTable();
    void addEntry(int64_t start, int32_t length) {
        if (nextCode_ >= tableSize) return;
        prefix_[nextCode_] = static_cast<uint16_t>(oldCode_);
        suffix_[nextCode_] = firstCode_;
        stringStart_[nextCode_] = static_cast<uint32_t>(start);
        stringLength_[nextCode_] = static_cast<uint16_t>(length);
        ++nextCode_;
        if (nextCode_ >= limit_ && limit_ < tableSize) {
            limit_ *= 2;
            ++codeSize_;
        }
    }
    // The string of code on the stack, last index on top, as the table stands; false when its
    // prefix chain does not end.
    bool expandOnStack(int32_t code);
    // The decoding loop over an output: a buffer of all indices, which lets strings be copied from
    // where they were written, or a window, which takes them one by one from the stack.
    template <typename Output> Result decode(Stream& stream, Output& output, int64_t count);

    // The code table. A string whose table was built from well-formed data also sits in the
    // output already: stringStart_ and stringLength_ say where, so it is copied, not walked.
    uint16_t prefix_[tableSize]{};
    uint8_t suffix_[tableSize]{};
    uint16_t stringLength_[tableSize]{};
    uint32_t stringStart_[tableSize]{};
    uint8_t stack_[tableSize + 2]{};
    int32_t stackSize_ = 0;

    int32_t minimumCodeSize_ = 0;
    int32_t codeSize_ = 0;
    int32_t clearCode_ = 0;
    int32_t endCode_ = 0;
    int32_t limit_ = 0;
    int32_t nextCode_ = 0;
    // Low 8 bits of the first index of the previous code's string.
    uint8_t firstCode_ = 0;
    int32_t oldCode_ = 0;
    // Set when a code outside the table or a non-root code after a clear made the table
    // irregular: strings are then walked through the prefix chain until the next clear.
    bool irregular_ = false;

    // Two bytes carried over from the previous sub-block, then up to 255 new ones, and room for
    // a three-byte read at the last index.
    uint8_t bits_[260]{};
    int32_t bitPosition_ = 0;
    int32_t bitsAvailable_ = 0;
    int32_t byteCount_ = 0;
    bool zeroLengthSeen_ = false;
    bool firstCall_ = false;
};

} // namespace zt
