/*
 * Makes JPEG files in memory with libjpeg, alters them for failure tests, and decodes them again
 * as a reference for the loader's output. Pictures pass through as interleaved rows without
 * padding, in both directions. The libjpeg calls depend on their order: defaults come before the
 * settings that override them, and settings before the start call.
 */
#include "tests/imaging/jpeg/jpeg_test_files.h"

#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zt::test {

namespace {

// The fixtures are made by the test itself: a libjpeg error there is a broken test, and it must
// not unwind through libjpeg's frames.
[[noreturn]] void failFixture(j_common_ptr info) {
    (*info->err->output_message)(info);
    // libjpeg does not expect error_exit to return, so the process has to end here.
    std::abort();
}

} // namespace

JpegPicture makeJpegPicture(int width, int height, int components) {
    JpegPicture picture{width, height, components, Bytes(std::size_t(width) * height * components)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                // The waves add at most 120 to either side of 128, so values stay within 8 to 248
                // and fit a byte. At x = y = c = 0 the value is 128 + 0 + 40 = 168. The component
                // shifts the phase, which makes the channels differ.
                const double v = 128 + 80 * std::sin(x * 0.05 + c) + 40 * std::cos(y * 0.07 - c);
                picture.pixels[(std::size_t(y) * width + x) * components + c] = static_cast<uint8_t>(std::lround(v));
            }
    return picture;
}

JpegEncoding scans(bool progressive) {
    JpegEncoding encoding;
    encoding.progressive = progressive;
    return encoding;
}

Bytes jpegFile(const JpegPicture& picture, const JpegEncoding& encoding) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = failFixture;
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = picture.components;
    info.in_color_space = picture.components == 1 ? JCS_GRAYSCALE : picture.components == 4 ? JCS_CMYK : JCS_RGB;
    // The defaults are chosen from in_color_space, so that must be set first. They would overwrite
    // the settings below if called later.
    jpeg_set_defaults(&info);
    if (encoding.ycck) jpeg_set_colorspace(&info, JCS_YCCK);
    // Choosing YCCK turns the marker on, so this has to follow it. The && can switch the marker
    // off but does not add one to grey or RGB files, where libjpeg leaves it out.
    info.write_Adobe_marker = info.write_Adobe_marker && encoding.adobeMarker;
    jpeg_set_quality(&info, encoding.quality, TRUE);
    // The scan script depends on the colour space and component count, which must be final by now.
    if (encoding.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts extra markers only between the start call and the first scanline.
    for (const Bytes& payload : encoding.app2)
        jpeg_write_marker(&info, JPEG_APP0 + 2, payload.data(), static_cast<unsigned>(payload.size()));
    const std::size_t stride = std::size_t(picture.width) * picture.components;
    while (info.next_scanline < info.image_height) {
        // The API takes non-const rows, though compression just reads them.
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final once compression has finished. libjpeg allocated it with
    // malloc and leaves freeing it to the caller, so it is copied first.
    Bytes file(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return file;
}

Bytes withUndefinedQuantTable(Bytes file) {
    const Bytes sof{0xFF, 0xC0};
    // Finds baseline frame headers. A progressive file uses FF C2 and normally comes back
    // unchanged.
    const auto at = std::search(file.begin(), file.end(), sof.begin(), sof.end());
    // Marker, length, precision, height, width, component count, then per component its id,
    // sampling factors and table number.
    if (at != file.end() && file.end() - at > 12) at[12] = 3;
    return file;
}

Bytes iccSegment(uint8_t sequence, uint8_t count, const Bytes& piece) {
    // 12 identifier bytes, the sequence number and the count make 14. The numbers are not checked,
    // so tests can write impossible ones such as 2 of 1.
    Bytes payload(14 + piece.size());
    std::memcpy(payload.data(), "ICC_PROFILE", 12); // identifier with its 0 byte
    payload[12] = sequence;
    payload[13] = count;
    std::copy(piece.begin(), piece.end(), payload.begin() + 14);
    return payload;
}

JpegPicture libjpegDecode(const Bytes& file, unsigned denominator) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = failFixture;
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory without copying it, so the file must live until the
    // decode is done.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Reading the header resets the scale and output colour space to defaults, so both are set
    // after it and before the start call, which computes the output size from them.
    info.scale_num = 1;
    info.scale_denom = denominator;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk)
        info.out_color_space = JCS_CMYK;
    else if (info.jpeg_color_space != JCS_GRAYSCALE)
        info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    JpegPicture picture{int(info.output_width), int(info.output_height), info.output_components, {}};
    const std::size_t stride = std::size_t(picture.width) * picture.components;
    picture.pixels.resize(stride * picture.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.pixels.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

} // namespace zt::test
