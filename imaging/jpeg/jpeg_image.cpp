/*
 * Turns JPEG bytes held in memory into DIB pictures through libjpeg, and libjpeg's C errors into
 * JpegError. readHeader copies the stream and builds a short-lived decoder just to learn size and
 * colour space; decode builds a fresh one over the same bytes, rewound to their start. Decoding
 * calls run inside guarded(), where an error leaves by longjmp and becomes an exception once
 * libjpeg's frames are gone; what the progress callback raises takes the same detour. readHeader
 * has to come before decode, since it supplies the bytes and the CMYK and grey flags that choose
 * the output format.
 */
#include "imaging/jpeg/jpeg_image.h"

// libjpeg's header needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "foundation/core/assert.h"
#include "foundation/threads/clock.h"
#include "imaging/imaging_constants.h"

namespace zt {

// In field order: quality 90, colour, libjpeg's default decoding, 24-bit output, no pass per scan,
// full size, smoothing on. A change here reaches only images created afterwards.
JpegSettings jpegDefaultSettings{90, 0, 1, 0, 0, 0, 0, 1};

// Code 53 turns "message ##" into "message 53", and a text without the placeholder, such as
// "Broken", into "Broken: 53". Only the first placeholder is replaced.
std::string jpegErrorMessage(const std::string& text, int32_t code) {
    const std::string number = std::to_string(code);
    const std::size_t at = text.find(jpegTexts::codePlaceholder);
    if (at == std::string::npos) return text + jpegTexts::codeSeparator + number;
    return std::string(text).replace(at, std::strlen(jpegTexts::codePlaceholder), number);
}

namespace {

// base has to stay the first member: libjpeg hands back a pointer to it, which errorExit casts to
// the whole struct. MemorySource and ProgressManager rely on the same layout.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct MemorySource {
    jpeg_source_mgr base;
    JpegData::Buffer* buffer;
};

struct ProgressManager {
    jpeg_progress_mgr base;
    JpegImage* image;
    // Starts at -1 so that a first report of 0 percent still counts as a change.
    int32_t lastPercent;
    // -1 before the first call.
    int64_t lastTime;
    // The output row at the last report, where the next redraw rectangle begins.
    int32_t lastRow;
    // An exception of the progress callback, raised again once libjpeg has returned.
    std::exception_ptr failure;
};

// libjpeg's error exit must not unwind its C frames: it jumps back to the guarded call, which
// raises once libjpeg has returned.
[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
// Warnings arrive here too, so damaged data that libjpeg can work around goes on decoding, and
// num_warnings is not raised.
void ignoreMessage(j_common_ptr, int) {}
void ignoreOutput(j_common_ptr) {}
void resetErrors(j_common_ptr info) {
    info->err->num_warnings = 0;
    info->err->msg_code = 0;
}

// Nothing to set up: the source starts with bytes_in_buffer at 0, so libjpeg's first read calls
// fillInput.
void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Hands over all remaining bytes at once: for a file of 1000 bytes the first call gives 1000 and
// moves position to 1000, and each later call gives the two marker bytes. It never returns FALSE,
// so libjpeg does not suspend.
boolean fillInput(j_decompress_ptr info) {
    // The end of the data reads as an end-of-image marker, after a warning, as libjpeg's own
    // sources do for a truncated file.
    static const JOCTET fakeEnd[2] = {0xFF, JPEG_EOI};
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    JpegData::Buffer& buffer = *source->buffer;
    if (buffer.position < buffer.bytes.size()) {
        source->base.next_input_byte = buffer.bytes.data() + buffer.position;
        source->base.bytes_in_buffer = buffer.bytes.size() - buffer.position;
        buffer.position = buffer.bytes.size();
        return TRUE;
    }
    WARNMS(info, JWRN_JPEG_EOF);
    source->base.next_input_byte = fakeEnd;
    source->base.bytes_in_buffer = 2;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr& source = *info->src;
    // A negative count would become a huge unsigned number in the comparison below.
    if (count <= 0) return;
    // A skip past the end uses up fake markers: 10 bytes with 4 left and no more data leaves 6,
    // then 4, then 2, which the last refill covers. Every refill brings at least one byte, so the
    // loop ends.
    while (static_cast<std::size_t>(count) > source.bytes_in_buffer) {
        count -= static_cast<long>(source.bytes_in_buffer);
        fillInput(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void progressMonitor(j_common_ptr info);

// Runs fn with the error exit armed; false when libjpeg raised an error. fn holds no C++ object
// with a destructor, since the jump passes over its frames.
bool runArmed(ErrorManager& errors, void (*fn)(void*), void* argument) {
    // setjmp gives 0 when arming and 1 after errorExit's jump. The jump target is valid only while
    // this function runs, so every guarded call arms it anew.
    if (setjmp(errors.jump)) return false;
    fn(argument);
    return true;
}

} // namespace

// One libjpeg decompressor over a JpegImage's bytes, destroyed with the object.
struct JpegDecoder {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    MemorySource source{};
    ProgressManager progress{};
    bool created = false;

    explicit JpegDecoder(JpegImage& image, bool withProgress) {
        // The error manager must be in place before the decompressor is created, as creation can
        // already fail. Creation also clears the other pointers, so progress and src are set after
        // it.
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = errorExit;
        errors.base.emit_message = ignoreMessage;
        errors.base.output_message = ignoreOutput;
        errors.base.reset_error_mgr = resetErrors;
        guarded([this] { jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info)); });
        created = true;
        if (withProgress) {
            progress.base.progress_monitor = progressMonitor;
            progress.image = &image;
            progress.lastPercent = -1;
            progress.lastTime = -1;
            info.progress = &progress.base;
        }
        JpegData::Buffer& buffer = image.data_->buffer;
        buffer.position = 0;
        source.buffer = &buffer;
        source.base.init_source = initSource;
        source.base.fill_input_buffer = fillInput;
        source.base.skip_input_data = skipInput;
        source.base.resync_to_restart = jpeg_resync_to_restart;
        source.base.term_source = termSource;
        info.src = &source.base;
        // The destructor does not run for a constructor that raises.
        try {
            // TRUE makes a stream that holds only tables an error, so a finished decoder has a
            // picture to describe.
            guarded([this] { jpeg_read_header(&info, TRUE); });
        } catch (...) {
            jpeg_destroy_decompress(&info);
            throw;
        }
    }
    ~JpegDecoder() {
        if (created) jpeg_destroy_decompress(&info);
    }
    // info points at this object's own errors, source and progress members; a copy would still
    // point into the original.
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    template <typename Step> void guarded(Step step) {
        const auto trampoline = [](void* argument) { (*static_cast<Step*>(argument))(); };
        const bool finished = runArmed(errors, trampoline, &step);
        // The callback's exception comes before any libjpeg error, and is cleared as it is raised
        // so that a later guarded call does not raise it again.
        if (progress.failure) std::rethrow_exception(std::exchange(progress.failure, nullptr));
        if (!finished) throw JpegError(jpegErrorMessage(jpegTexts::libraryError, errors.base.msg_code));
    }

    // Reads the rest of the output pass into the section, top row first; CMYK rows go through a
    // buffer and come out as blue, green, red.
    void readScanlines(DibSection& section) {
        JSAMPROW rows[16];
        const auto perCall = static_cast<JDIMENSION>(std::clamp(info.rec_outbuf_height, 1, 16));
        const bool cmyk = info.out_color_space == JCS_CMYK;
        const std::size_t cmykStride = std::size_t(info.output_width) * 4;
        // CMYK needs four bytes per pixel where the section's rows have three. The vector lives
        // outside the guarded step, so a jump does not pass over its destructor.
        std::vector<JSAMPLE> cmykRows(cmyk ? cmykStride * perCall : 0);
        while (info.output_scanline < info.output_height) {
            const JDIMENSION first = info.output_scanline;
            // The last batch is cut to the rows left: 10 rows at 4 per call are asked for as 4, 4
            // and 2. libjpeg may deliver fewer, so only the rows it reports as read are converted.
            const JDIMENSION count = std::min(perCall, info.output_height - first);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = cmyk ? cmykRows.data() + i * cmykStride : section.topDownRow(static_cast<int32_t>(first + i));
            JDIMENSION read = 0;
            guarded([&] { read = jpeg_read_scanlines(&info, rows, count); });
            // A non-suspending source always delivers; anything else would loop for ever.
            ZT_ASSERT(read > 0, "libjpeg delivered no scanlines");
            for (JDIMENSION i = 0; cmyk && i < read; ++i)
                cmykToBgr(rows[i], section.topDownRow(static_cast<int32_t>(first + i)), info.output_width);
        }
    }

    // Adobe's writers store CMYK inverted (0 is full ink), which their marker tells; each colour is
    // the light its ink and the black leave.
    void cmykToBgr(const JSAMPLE* in, uint8_t* out, JDIMENSION width) const {
        const bool inverted = info.saw_Adobe_marker;
        const auto light = [inverted](JSAMPLE v) { return inverted ? unsigned(v) : 255u - v; };
        for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
            const unsigned black = light(in[3]);
            // Cyan, magenta and yellow give red, green and blue, stored in reverse order. Adding
            // 127 rounds to nearest: light 200 under black light 128 is (25600 + 127) / 255 = 100.
            for (int c = 0; c < 3; ++c) out[2 - c] = static_cast<uint8_t>((light(in[c]) * black + 127) / 255);
        }
    }

    // Takes libjpeg's colour map into the image's palette; false when there is none.
    bool copyColorMap(JpegImage& image) {
        // libjpeg keeps the map as one row per component, the palette as one triple per entry. A
        // grey map has a single row, which is repeated for all three colours.
        if (!info.colormap) return false;
        image.paletteCount_ = std::clamp(info.actual_number_of_colors, 0, 256);
        const bool grey = info.out_color_components == 1;
        for (int32_t i = 0; i < image.paletteCount_; ++i)
            for (int32_t c = 0; c < 3; ++c) image.palette_[i][c] = info.colormap[grey ? 0 : c][i];
        return true;
    }
};

namespace {

void progressMonitor(j_common_ptr common) {
    auto* manager = reinterpret_cast<ProgressManager*>(common->progress);
    JpegImage* image = manager->image;
    if (!image) return;
    const int64_t now = tickCountMs();
    const int64_t last = manager->lastTime;
    if (last >= 0 && now - last < jpegTexts::progressIntervalMs) return;
    manager->lastTime = now;
    // The first call only starts the clock, so a decode shorter than the interval reports just its
    // start and end.
    if (last < 0) return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    Rect rect;
    if (info->buffered_image) {
        const auto row = static_cast<int32_t>(info->output_scanline);
        rect = {0, manager->lastRow, static_cast<int32_t>(info->output_width), row};
        // A row above the last reported one means a new pass has begun, so the rectangle runs to
        // the bottom: last row 300, now 40, height 480 gives rows 300 to 480.
        if (row < manager->lastRow) rect.bottom = static_cast<int32_t>(info->output_height);
    }
    const jpeg_progress_mgr& p = manager->base;
    if (p.pass_limit <= 0 || p.total_passes <= 0) return;
    // With one of two passes completed and the second half done, this is (0.5 + 1) * 100 / 2 = 75.
    const auto percent = static_cast<int32_t>((double(p.pass_counter) / double(p.pass_limit) + p.completed_passes) *
                                              100 / p.total_passes);
    if (percent == manager->lastPercent) return;
    manager->lastPercent = percent;
    if (info->buffered_image) manager->lastRow = static_cast<int32_t>(info->output_scanline);
    // The callback is ours, but it must not unwind through libjpeg: what it raises waits until
    // libjpeg has returned, and later reports are dropped.
    if (manager->failure) return;
    try {
        image->progress(JpegImage::progressRunning, percent, rect.height() > 3, rect);
    } catch (...) {
        manager->failure = std::current_exception();
    }
}

} // namespace

Ref<JpegImage> JpegImage::create() {
    auto image = Ref<JpegImage>::adopt(new JpegImage);
    // size() and greyOutput() use data_ without a check, so an empty one exists from the start.
    image->data_ = JpegData::create();
    image->settings_ = jpegDefaultSettings;
    return image;
}

void JpegImage::teardown() {
    data_.reset();
    RefCountedObject::teardown();
}

void JpegImage::readHeader(Stream& stream, int64_t limit) {
    const int64_t n = std::min(limit, stream.size() - stream.position());
    // Replaced before anything can fail, so no size of an earlier file remains. A bad header
    // leaves the new bytes in place with size 0 x 0.
    data_ = JpegData::create();
    if (n < 1) return;
    Bytes& bytes = data_->buffer.bytes;
    bytes.resize(static_cast<std::size_t>(n));
    // Cut to what the stream really delivered.
    bytes.resize(static_cast<std::size_t>(stream.readFully(bytes.data(), static_cast<int32_t>(n))));
    if (bytes.empty()) return;
    JpegDecoder decoder(*this, false);
    data_->width = static_cast<int32_t>(decoder.info.image_width);
    data_->height = static_cast<int32_t>(decoder.info.image_height);
    data_->greyscaleFile = decoder.info.jpeg_color_space == JCS_GRAYSCALE;
    data_->cmykFile = decoder.info.jpeg_color_space == JCS_CMYK || decoder.info.jpeg_color_space == JCS_YCCK;
    // Counts scans, so a sequential file with several scans is marked as well.
    settings_.progressive = jpeg_has_multiple_scans(&decoder.info) ? 1 : 0;
}

void JpegImage::progress(int32_t stage, int32_t percent, bool redraw, const Rect& rect) {
    if (progressCallback_.function) progressCallback_.function(progressCallback_.context, stage, percent, redraw, rect);
}

Ref<DibImage> JpegImage::decode(int32_t scale) {
    // A 24-bit or failed decode thus leaves no colours of an earlier picture.
    paletteCount_ = 0;
    const uint8_t savedScale = settings_.scale;
    settings_.scale = static_cast<uint8_t>(scale);
    // Puts the caller's scale back on every way out, exceptions included.
    struct RestoreScale {
        JpegSettings& settings;
        uint8_t scale;
        ~RestoreScale() { settings.scale = scale; }
    } restore{settings_, savedScale};
    Ref<DibImage> picture;
    // Data libjpeg cannot decode gives no picture.
    if (!tryDecode([&] { picture = decodeScaled(); })) picture.reset();
    return picture;
}

Ref<DibImage> JpegImage::decodeScaled() {
    const int32_t scale = settings_.scale;
    JpegDecoder decoder(*this, true);
    jpeg_decompress_struct& info = decoder.info;
    info.scale_num = 1;
    // Scale 2 gives 1/4, so 1000 x 600 decodes to 250 x 150; scales above 3 count as 3.
    info.scale_denom = 1u << std::clamp(scale, 0, 3);
    info.do_block_smoothing = settings_.smoothing ? TRUE : FALSE;
    info.out_color_space = data_->cmykFile ? JCS_CMYK : greyOutput() ? JCS_GRAYSCALE : JCS_EXT_BGR;
    // Grey output is quantised too, which gives it a colour map to copy into the palette.
    if (eightBitOutput()) {
        info.quantize_colors = TRUE;
        info.desired_number_of_colors = 236;
    }
    if (settings_.performance == 0) {
        info.dct_method = JDCT_IFAST;
        info.dither_mode = JDITHER_ORDERED;
        info.two_pass_quantize = FALSE;
    }
    // The passes per scan run with cheap settings; the wanted ones are kept here for the final
    // pass.
    const J_DCT_METHOD dctMethod = info.dct_method;
    const boolean twoPass = info.two_pass_quantize;
    const J_DITHER_MODE ditherMode = info.dither_mode;
    const bool buffered = settings_.progressiveDisplay && jpeg_has_multiple_scans(&info);
    if (buffered) {
        info.buffered_image = TRUE;
        // libjpeg must be told before decompression starts that the two-pass quantiser may be
        // switched on later.
        info.enable_2pass_quant = twoPass;
        info.dct_method = JDCT_IFAST;
        info.dither_mode = JDITHER_ORDERED;
        info.two_pass_quantize = FALSE;
    }
    const int32_t bits = info.quantize_colors ? 8 : 24;
    progress(progressStarting, 0, false, Rect{});

    decoder.guarded([&] { jpeg_start_decompress(&info); });
    // CMYK comes out of libjpeg with four components, although the picture made from it has 24
    // bits.
    ZT_ASSERT(info.output_components * 8 == (data_->cmykFile ? 32 : bits), "libjpeg output does not match the picture");
    Ref<DibImage> picture =
        createDibImage(static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), bits);
    DibSection& section = *picture->dib();

    bool copied = false;
    bool twoPassRestored = false;
    if (buffered) {
        bool first = true;
        // Each round draws the newest scan over the same section, so the picture sharpens in place
        // until the whole input is read.
        while (!jpeg_input_complete(&info)) {
            decoder.guarded([&] { jpeg_start_output(&info, info.input_scan_number); });
            if (first && bits == 8) copied = decoder.copyColorMap(*this);
            first = false;
            decoder.readScanlines(section);
            decoder.guarded([&] { jpeg_finish_output(&info); });
        }
        info.dct_method = dctMethod;
        info.dither_mode = ditherMode;
        info.two_pass_quantize = twoPass;
        twoPassRestored = twoPass && info.enable_2pass_quant;
        // Without a map libjpeg builds a new one with the two-pass quantiser; otherwise the final
        // pass would keep the coarse map of the earlier passes.
        if (twoPassRestored) info.colormap = nullptr;
        decoder.guarded([&] { jpeg_start_output(&info, info.input_scan_number); });
    }
    // Follows the start of the output pass, since the map exists only from then on. Without a new
    // map, the one copied in the first pass still holds.
    if (!buffered || twoPassRestored) copied = decoder.copyColorMap(*this) || copied;
    decoder.readScanlines(section);
    if (buffered) decoder.guarded([&] { jpeg_finish_output(&info); });
    decoder.guarded([&] { jpeg_finish_decompress(&info); });
    progress(progressEnding, 100, copied, Rect{});
    return picture;
}

} // namespace zt
