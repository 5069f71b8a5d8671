/*
 * Coded bytes become index bytes at one moving place, row and column, which runs, line ends and
 * deltas advance. RleInput hides whether the bytes come from memory or a stream. The edge rule
 * decides where bounds are kept: per run against the whole buffer, or per pixel in put.
 */
#include "imaging/bmp/bmp_rle.h"

namespace zt {

bool RleInput::refill() {
    // Memory input has no stream, so its end is final.
    if (!stream_) return false;
    const int32_t got = stream_->readFully(buffer_, sizeof buffer_);
    at_ = buffer_;
    end_ = buffer_ + got;
    return got > 0;
}

bool expandRle(RleInput& input, uint8_t* indices, int32_t rowLength, int32_t rowCount, bool fourBit, RleEdge edge) {
    const int64_t total = int64_t(rowLength) * rowCount;
    const bool cut = edge == RleEdge::cutAtRow;
    int64_t row = 0;
    int64_t column = 0;
    // Stores pixel i of a run that starts at the current place; with cut, only inside the row.
    auto put = [&](int64_t i, uint8_t value) {
        if (cut && column + i >= rowLength) return;
        indices[row * rowLength + column + i] = value;
    };
    while (row < rowCount) {
        uint8_t n;
        if (!input.next(n)) return false;
        const int64_t at = row * rowLength + column;
        if (n > 0) {
            uint8_t value;
            if ((!cut && at + n > total) || !input.next(value)) return false;
            // A 4-bit run alternates two pixels, high nibble first: value 0x12 gives 1, 2, 1.
            for (int32_t i = 0; i < n; ++i) put(i, fourBit ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            column += n;
            continue;
        }
        uint8_t escape;
        if (!input.next(escape)) return false;
        if (escape == 0) {
            ++row;
            column = 0;
        } else if (escape == 1) {
            return true;
        } else if (escape == 2) {
            uint8_t dx, dy;
            if (!input.next(dx) || !input.next(dy)) return false;
            // Nothing is checked here: the next run is tested from the new place, and a row past
            // the last ends the loop with success.
            column += dx;
            row += dy;
        } else {
            // The pad byte of an odd run is read but not stored: it is no pixel.
            const int32_t bytes = fourBit ? (escape + 1) / 2 : escape;
            // Five 4-bit pixels take 3 bytes, padded to 4.
            const int32_t padded = (bytes + 1) & ~1;
            if (!cut && at + escape > total) return false;
            for (int32_t i = 0; i < padded; ++i) {
                uint8_t b;
                if (!input.next(b)) return false;
                if (!fourBit) {
                    if (i < escape) put(i, b);
                    continue;
                }
                if (2 * i < escape) put(2 * i, b >> 4);
                if (2 * i + 1 < escape) put(2 * i + 1, b & 0x0F);
            }
            column += escape;
        }
    }
    return true;
}

} // namespace zt
