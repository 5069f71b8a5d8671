#pragma once
// JPEG files for tests, written by libjpeg, and libjpeg's own decode of them to compare with.
#include <cstdint>
#include <vector>

#include "foundation/core/types.h"

namespace zt::test {

// Pixels row by row, 1 (grey), 3 (RGB) or 4 (CMYK) bytes each.
struct JpegPicture {
    int width = 0;
    int height = 0;
    int components = 3;
    Bytes pixels;
};

// Smooth gradients, which JPEG keeps close to the original.
JpegPicture makeJpegPicture(int width, int height, int components);

struct JpegEncoding {
    bool progressive = false;
    int quality = 90;
    // Payloads of APP2 segments written after the header.
    std::vector<Bytes> app2;
    // CMYK pictures: stored as YCCK, and with or without Adobe's marker (which libjpeg writes
    // for both by default and readers take as "inverted CMYK").
    bool ycck = false;
    bool adobeMarker = true;
};
// Baseline or progressive, with nothing else changed.
JpegEncoding scans(bool progressive);
Bytes jpegFile(const JpegPicture& picture, const JpegEncoding& encoding = {});

// The file with its first component's quantisation table number set to 3, which no segment
// defines: the header reads, decoding fails.
Bytes withUndefinedQuantTable(Bytes file);

// An APP2 payload carrying piece sequence of count of an ICC profile.
Bytes iccSegment(uint8_t sequence, uint8_t count, const Bytes& piece);

// libjpeg's decode with its default settings at 1/denominator scale, in blue, green, red order
// (grey for a grey file, CMYK for a CMYK or YCCK one).
JpegPicture libjpegDecode(const Bytes& file, unsigned denominator);

} // namespace zt::test
