#pragma once
// The run-length codings of device-independent bitmaps, BI_RLE8 (one byte a pixel) and BI_RLE4
// (one nibble a pixel): encoded runs, absolute runs padded to an even byte count, and the end of
// line, end of bitmap and delta escapes. BMP files and DIB sections both expand through here.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/stream.h"

namespace zt {

// The coded bytes, from a stream (read in blocks) or from memory.
class RleInput {
public:
    explicit RleInput(Stream& stream)
        : stream_(&stream) {}
    RleInput(const uint8_t* bytes, std::size_t count)
        : at_(bytes)
        , end_(bytes + count) {}
    RleInput(const RleInput&) = delete;
    RleInput& operator=(const RleInput&) = delete;

    // False at the end of the data.
    bool next(uint8_t& byte) {
        if (at_ == end_ && !refill()) return false;
        byte = *at_++;
        return true;
    }

private:
    bool refill();

    Stream* stream_ = nullptr;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint8_t buffer_[4096];
};

// What a run that passes the edge does. A BMP file fails when a run would pass the end of the
// whole buffer (runs may go on into the next row); a DIB section drops the pixels past the
// current row's end.
enum class RleEdge { failPastBuffer, cutAtRow };

// Expands the coding into rowCount rows of rowLength index bytes at indices, rows in stored order.
// Pixels the coding skips keep their bytes. False when the data ends before the end-of-bitmap
// escape or the last row, or (failPastBuffer) when a run would pass the buffer's end.
bool expandRle(RleInput& input, uint8_t* indices, int32_t rowLength, int32_t rowCount, bool fourBit, RleEdge edge);

} // namespace zt
