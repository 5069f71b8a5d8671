/*
 * Turns format strings into shared PixelFormat objects and finds or builds the converters between
 * them. A name hashes to a bucket whose linked list holds one object per distinct name, so formats
 * can be compared by pointer. Each source format keeps its own list of converters, searched by
 * destination; when a pair has none, the first request builds a generic one and keeps it. Both
 * kinds of list are read without a lock and extended at the front under one.
 * startPixelFormatModule has to run first, because it creates the mutex that adding a format
 * needs, and it registers the fixed pixel loops before the generic converters can be asked for.
 */
#include "imaging/pictures/pixel_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/text/utf8_text.h"
#include "imaging/imaging_constants.h"
#include "imaging/pictures/pixel_kernels.h"

namespace zt {

// These are set between startPixelFormatModule and stopPixelFormatModule and null outside that
// span.
PixelFormat* grey8Format = nullptr;
PixelFormat* channel8Format = nullptr;
PixelFormat* bgr24Format = nullptr;
PixelFormat* bgra32Format = nullptr;
PixelFormat* rgba64Format = nullptr;
PixelFormat* rgb24Format = nullptr;
PixelFormat* rgba32Format = nullptr;
PixelFormat* rgb565Format = nullptr;
PixelFormat* rgb555Format = nullptr;
PixelFormat* bgra32PremultipliedFormat = nullptr;
PixelFormat* rgba32PremultipliedFormat = nullptr;

PixelFormat* (*findPixelFormatHook)(const String& name) = nullptr;
PixelConverter* (*pixelFormatConverterHook)(PixelFormat* destination, PixelFormat* source) = nullptr;

namespace {

// Must stay a power of two, because bucketOf masks the hash with bucketCount - 1.
constexpr std::size_t bucketCount = 16;
// Channels wider than this have no lookup tables; no format of the program uses them.
constexpr int32_t maxConvertibleChannelBits = 16;
// BitFieldConverter gathers a whole pixel in one uint64_t, which sets this limit.
constexpr int32_t maxConvertiblePixelBytes = 8;

std::array<std::atomic<PixelFormat*>, bucketCount> buckets{};
// Serialises format creation; lookups of existing formats take no lock.
GlobalMutex registryMutex = 0;

std::size_t bucketOf(const AnsiString& name) {
    return Utf8Text::fromBytes(name).hash() & (bucketCount - 1);
}

// Holds the registry mutex for a scope, also when parsing a name fails its assertion.
class RegistryLock {
public:
    RegistryLock() { lockGlobalMutex(registryMutex); }
    ~RegistryLock() { unlockGlobalMutex(registryMutex); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
};

// Searches from first up to but not including stop. With the head seen by an earlier search as
// stop, only the formats added in front of it since then are compared; a null stop searches the
// whole list.
PixelFormat* findInList(PixelFormat* first, PixelFormat* stop, const AnsiString& name) {
    for (PixelFormat* f = first; f && f != stop; f = f->next())
        if (f->name() == name) return f;
    return nullptr;
}

// Alpha and luminance share one kind, so code that must tell them apart looks at the letter
// instead. Lower-case a and x are not accepted, and 0xFF marks a letter that no format may use.
uint8_t channelKindOf(char letter) {
    switch (letter) {
    case 'R':
    case 'r':
        return channelRed;
    case 'G':
    case 'g':
        return channelGreen;
    case 'B':
    case 'b':
        return channelBlue;
    case 'A':
    case 'Y':
    case 'y':
        return channelAlphaOrLuminance;
    case 'X':
        return channelPadding;
    default:
        return 0xFF;
    }
}

uint8_t missingChannelValue(uint8_t kind) {
    if (kind == channelPadding) return imaging::paddingChannel;
    return kind == channelAlphaOrLuminance ? imaging::missingAlphaChannel : imaging::missingColourChannel;
}

// The width-changing rule of the bit-field tables: narrowing drops low bits, widening fills the
// new low bits with ones (so full stays full), and 0 stays 0.
uint32_t scaleChannel(uint32_t v, int32_t s, int32_t d) {
    // From 5 to 8 bits, 16 becomes 16 << 3 | 7 = 135 and 31 becomes 255; from 8 to 5 bits, 200
    // becomes 200 >> 3 = 25. The test for 0 comes first because widening would otherwise turn 0
    // into 7.
    if (v == 0 || d == s) return v;
    if (d < s) return v >> (s - d);
    return (v << (d - s)) | ((1u << (d - s)) - 1);
}

// Per-kind index of the last channel of that kind, -1 when there is none; padding never matches.
std::array<int, 5> lastChannelOfKind(const std::vector<PixelChannel>& channels) {
    std::array<int, 5> last{-1, -1, -1, -1, -1};
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].kind != channelPadding) last[channels[i].kind] = static_cast<int>(i);
    return last;
}

class CopyConverter : public PixelConverter {
public:
    explicit CopyConverter(PixelFormat* format)
        : PixelConverter(format)
        , bytesPerPixel_(format->bytesPerPixel()) {}
    void convertPixels(uint8_t* dest, const uint8_t* source, int32_t count) override {
        // memmove rather than memcpy, so the two ranges may overlap.
        std::memmove(dest, source, static_cast<std::size_t>(count) * bytesPerPixel_);
    }

private:
    int32_t bytesPerPixel_;
};

// Both formats have only 8-bit channels: each destination byte is a copy of one source byte or
// a constant.
class ChannelMapConverter : public PixelConverter {
public:
    ChannelMapConverter(PixelFormat* destination, PixelFormat* source)
        : PixelConverter(destination) {
        // With every channel 8 bits wide, a channel's index is also its byte offset in the pixel.
        // From R8G8B8, stored as blue, green, red, to B8G8R8, stored as red, green, blue, the
        // copies are (2,0), (1,1) and (0,2), and nothing is filled. A destination channel whose
        // kind the source lacks becomes a constant, as does padding.
        auto sourceOf = lastChannelOfKind(source->channels());
        const auto& out = destination->channels();
        for (std::size_t i = 0; i < out.size(); ++i) {
            int from = out[i].kind == channelPadding ? -1 : sourceOf[out[i].kind];
            if (from >= 0)
                copies_.push_back({static_cast<uint8_t>(from), static_cast<uint8_t>(i)});
            else
                fills_.push_back({static_cast<uint8_t>(i), missingChannelValue(out[i].kind)});
        }
        sourceStep_ = static_cast<int32_t>(source->channels().size());
        destStep_ = static_cast<int32_t>(out.size());
    }

    void convertPixels(uint8_t* dest, const uint8_t* source, int32_t count) override {
        for (int32_t n = 0; n < count; ++n) {
            for (const auto& c : copies_) dest[c.second] = source[c.first];
            for (const auto& f : fills_) dest[f.first] = f.second;
            source += sourceStep_;
            dest += destStep_;
        }
    }

private:
    std::vector<std::pair<uint8_t, uint8_t>> copies_; // (source byte, destination byte)
    std::vector<std::pair<uint8_t, uint8_t>> fills_;  // (destination byte, constant)
    int32_t sourceStep_ = 0;
    int32_t destStep_ = 0;
};

// Any other pair: channels of any width up to 16 bits in pixels of up to 8 bytes, widened or
// narrowed through one lookup table per kind. Each pixel reads and writes only its own bytes.
class BitFieldConverter : public PixelConverter {
public:
    BitFieldConverter(PixelFormat* destination, PixelFormat* source)
        : PixelConverter(destination)
        , sourceChannels_(source->channels())
        , destChannels_(destination->channels())
        , sourceBytes_(source->bytesPerPixel())
        , destBytes_(destination->bytesPerPixel()) {
        // These limits must hold before the tables are built: a channel of s bits takes a table of
        // 1 << s entries, so 16 bits already mean 65536, and a pixel over 8 bytes would not fit
        // the 64-bit value convertPixels works on.
        for (const auto* format : {source, destination}) {
            ZT_ASSERT(format->bytesPerPixel() <= maxConvertiblePixelBytes,
                      "no conversion for pixels as wide as format " + format->name());
            for (const auto& c : format->channels())
                ZT_ASSERT(c.bits <= maxConvertibleChannelBits,
                          "no conversion for channels as wide as in format " + format->name());
        }
        auto sourceOf = lastChannelOfKind(sourceChannels_);
        auto destOf = lastChannelOfKind(destChannels_);
        for (int k = 1; k <= 4; ++k) {
            int32_t s = sourceOf[k] < 0 ? 0 : sourceChannels_[sourceOf[k]].bits;
            int32_t d = destOf[k] < 0 ? 0 : destChannels_[destOf[k]].bits;
            offsets_[k] = -1;
            // The missing-channel values are 8-bit quantities, so they are scaled to the
            // destination's width like any other channel. The constant is used only where offsets_
            // stays -1.
            constants_[k] = d == 0 ? 0 : scaleChannel(missingChannelValue(static_cast<uint8_t>(k)), 8, d);
            if (s == 0 || d == 0) continue;
            // Kinds with the same pair of widths share a table. From R5G6B5 to R8G8B8, red and
            // blue share 32 entries and green has 64, 96 in all instead of 128. A kind skipped
            // above keeps widths of 0 and so never matches here.
            for (int e = 1; e < k && offsets_[k] < 0; ++e)
                if (widths_[e][0] == s && widths_[e][1] == d) offsets_[k] = offsets_[e];
            if (offsets_[k] < 0) {
                offsets_[k] = static_cast<int32_t>(values_.size());
                for (uint32_t v = 0; v < (1u << s); ++v) values_.push_back(scaleChannel(v, s, d));
            }
            widths_[k][0] = s;
            widths_[k][1] = d;
        }
    }

    void convertPixels(uint8_t* dest, const uint8_t* source, int32_t count) override {
        for (int32_t n = 0; n < count; ++n) {
            uint64_t in = 0;
            // Byte 0 becomes the lowest eight bits whatever the machine's byte order, which
            // matches channels_ being ordered from the lowest bits up.
            for (int32_t b = 0; b < sourceBytes_; ++b) in |= static_cast<uint64_t>(source[b]) << (8 * b);
            std::array<uint32_t, 5> value{};
            for (const auto& c : sourceChannels_) {
                // Every channel is shifted out, padding and unused ones included, so that the next
                // one starts at bit 0. When a kind occurs twice the later value wins, the same
                // choice lastChannelOfKind makes for the table widths. The R5G6B5 pixel 0xF800
                // gives blue 0, green 0 and red 31.
                value[c.kind] = static_cast<uint32_t>(in & ((uint64_t(1) << c.bits) - 1));
                in >>= c.bits;
            }
            uint64_t out = 0;
            int32_t shift = 0;
            for (const auto& c : destChannels_) {
                uint64_t v = 0;
                // Padding bits are left at zero but still advance the shift, which keeps the
                // channels above them in place.
                if (c.kind != channelPadding)
                    v = offsets_[c.kind] < 0 ? constants_[c.kind] : values_[offsets_[c.kind] + value[c.kind]];
                out |= v << shift;
                shift += c.bits;
            }
            for (int32_t b = 0; b < destBytes_; ++b) dest[b] = static_cast<uint8_t>(out >> (8 * b));
            source += sourceBytes_;
            dest += destBytes_;
        }
    }

private:
    std::vector<PixelChannel> sourceChannels_;
    std::vector<PixelChannel> destChannels_;
    int32_t sourceBytes_;
    int32_t destBytes_;
    std::array<int32_t, 5> offsets_{};
    std::array<uint32_t, 5> constants_{};
    std::array<std::array<int32_t, 2>, 5> widths_{};
    std::vector<uint32_t> values_;
};

// A converter with a fixed pixel loop.
class KernelConverter : public PixelConverter {
public:
    KernelConverter(PixelFormat* destination, PixelKernel kernel)
        : PixelConverter(destination)
        , kernel_(kernel) {}
    void convertPixels(uint8_t* dest, const uint8_t* source, int32_t count) override {
        // The kernels are only ever called from here with at least one pixel.
        if (count > 0) kernel_(dest, source, count);
    }

private:
    PixelKernel kernel_;
};

// The newest converter comes first in the list, so one registered later for the same destination
// hides an older one. The older one stays linked until the source format is torn down, and
// pointers handed out before stay usable until then.
PixelConverter* findConverter(PixelConverter* first, PixelFormat* destination) {
    for (PixelConverter* c = first; c; c = c->next())
        if (c->destination() == destination) return c;
    return nullptr;
}

// The channel map moves whole bytes, so it serves formats whose channels are all 8 bits wide.
bool onlyByteChannels(const PixelFormat* format) {
    for (const auto& c : format->channels())
        if (c.bits != 8) return false;
    return true;
}

PixelFormat* findPixelFormatUtf16(const String& name) {
    return findPixelFormat(name);
}

void registerKernel(PixelFormat* destination, PixelFormat* source, PixelKernel kernel) {
    registerPixelConverter(destination, source, new KernelConverter(destination, kernel));
}

} // namespace

// Reads letter and width pairs, most significant channel first, and gives null for a width without
// a letter, an unknown letter, a zero width or no channels at all. R5G6B5 yields the channels B5,
// G6, R5, 16 bits and 2 bytes. The caller owns the new format, which is not in any bucket yet.
PixelFormat* PixelFormat::parse(const AnsiString& name) {
    std::vector<PixelChannel> written;
    char pending = 0;
    for (std::size_t i = 0; i < name.size();) {
        char c = name[i];
        if (c >= '0' && c <= '9') {
            if (!pending) return nullptr;
            int64_t bits = 0;
            for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
                bits = bits * 10 + (name[i] - '0');
                // Checked after each digit, so a long run of digits ends here before bits can
                // overflow.
                if (bits > 0xFFFF) return nullptr;
            }
            if (bits == 0) return nullptr;
            // A lower-case letter marks its channel as premultiplied, and one such channel marks
            // the whole format.
            written.push_back(
                {channelKindOf(pending), static_cast<int32_t>(bits), pending >= 'a' && pending <= 'z', pending});
            pending = 0;
            continue;
        }
        if (channelKindOf(c) == 0xFF) return nullptr;
        pending = c;
        ++i;
    }
    if (written.empty()) return nullptr;

    auto* format = new PixelFormat;
    format->name_ = name;
    // Names run from the highest bits down, while the converters read pixels from the lowest bits
    // up, hence the reversal.
    format->channels_.assign(written.rbegin(), written.rend());
    for (const auto& c : format->channels_) {
        format->bitsPerPixel_ += c.bits;
        format->premultiplied_ = format->premultiplied_ || c.premultiplied;
        format->hasOddBitChannel_ = format->hasOddBitChannel_ || c.bits % 8 != 0;
        format->hasColour_ = format->hasColour_ || (c.kind >= channelRed && c.kind <= channelBlue);
        format->hasAlpha_ = format->hasAlpha_ || c.letter == 'A';
        format->hasLuminance_ = format->hasLuminance_ || c.letter == 'Y' || c.letter == 'y';
    }
    // Rounds up to whole bytes: 15 bits take 2 bytes and 24 take 3.
    format->bytesPerPixel_ = (format->bitsPerPixel_ - 1) / 8 + 1;
    return format;
}

// The caller must hold this format's converter lock, because the load and the store are separate
// steps and two writers could lose a converter. The link is set before the release store, so a
// reader that acquires the new head also sees the rest of the list behind it.
void PixelFormat::pushConverter(PixelConverter* converter) {
    converter->setNext(converters_.load(std::memory_order_relaxed));
    converters_.store(converter, std::memory_order_release);
}

// Frees the converters this format owns as a source, then the next format in the bucket, whose own
// teardown goes on down the chain. Freeing the head of a bucket therefore frees all of it. The
// link of each converter is read before the converter is freed.
void PixelFormat::teardown() {
    for (PixelConverter* c = converters_.exchange(nullptr); c;) {
        PixelConverter* next = c->next();
        c->free();
        c = next;
    }
    RefCountedObject::free(std::exchange(next_, nullptr));
    lock_.reset();
    RefCountedObject::teardown();
}

// Only the destination is offset, and destX counts pixels: column 10 of a 3-byte format starts at
// byte 30. The source must already point at its first pixel.
void PixelConverter::convertRow(void* destRow, int32_t destX, const void* source, int32_t count) {
    convertPixels(static_cast<uint8_t*>(destRow) + static_cast<intptr_t>(destX) * destination_->bytesPerPixel(),
                  static_cast<const uint8_t*>(source), count);
}

PixelFormat* findPixelFormat(const AnsiString& name) {
    auto& bucket = buckets[bucketOf(name)];
    PixelFormat* head = bucket.load(std::memory_order_acquire);
    if (PixelFormat* found = findInList(head, nullptr, name)) return found;
    RegistryLock guard;
    PixelFormat* current = bucket.load(std::memory_order_acquire);
    // Another thread may have added the same name between the first search and the lock. Without
    // this second search the name could get two objects, and comparing formats by pointer would
    // fail.
    if (PixelFormat* found = findInList(current, head, name)) return found;
    PixelFormat* format = PixelFormat::parse(name);
    ZT_ASSERT(format, "invalid pixel format string \"" + name + "\"");
    // The format is complete and linked before the release store makes it visible to searches that
    // take no lock.
    format->setNext(current);
    bucket.store(format, std::memory_order_release);
    return format;
}

PixelFormat* findPixelFormat(const String& name) {
    // Format strings are ASCII; any other character makes the name invalid.
    AnsiString narrow;
    // 0x7F is no channel letter or digit, so parse refuses the name. Cutting the character down to
    // a byte instead would turn U+0152 into R.
    for (Char c : name) narrow += c < 0x80 ? static_cast<char>(c) : '\x7F';
    return findPixelFormat(narrow);
}

PixelConverter* pixelFormatConverter(PixelFormat* destination, PixelFormat* source) {
    if (!destination || !source) return nullptr;
    if (PixelConverter* found = findConverter(source->firstConverter(), destination)) return found;
    CriticalSectionGuard guard(source->converterLock());
    // Searched again under the lock, since another thread may have built the converter after the
    // first search. The lock belongs to the source format, so only requests for the same source
    // wait for each other.
    if (PixelConverter* found = findConverter(source->firstConverter(), destination)) return found;
    PixelConverter* converter;
    // The order goes from the narrowest case to the most general. Byte-only pairs must be caught
    // before BitFieldConverter, whose constructor asserts on pixels wider than 8 bytes; the
    // channel map has no such limit.
    if (destination == source)
        converter = new CopyConverter(source);
    else if (onlyByteChannels(source) && onlyByteChannels(destination))
        converter = new ChannelMapConverter(destination, source);
    else
        converter = new BitFieldConverter(destination, source);
    source->pushConverter(converter);
    return converter;
}

// The converter passes to the source format, which frees it at teardown, and from then on it is
// found ahead of any earlier one for the same destination.
void registerPixelConverter(PixelFormat* destination, PixelFormat* source, PixelConverter* converter) {
    ZT_ASSERT(converter, "registering a null pixel converter");
    ZT_ASSERT(destination && source, "registering a pixel converter without both formats");
    ZT_ASSERT(converter->destination() == destination, "pixel converter registered for another destination");
    CriticalSectionGuard guard(source->converterLock());
    // Pushing a converter already in the list would overwrite its link and close the list into a
    // loop, so that searches for an absent destination would never end.
    for (PixelConverter* c = source->firstConverter(); c; c = c->next())
        ZT_ASSERT(c != converter, "pixel converter registered twice");
    source->pushConverter(converter);
}

void startPixelFormatModule() {
    createGlobalMutex(registryMutex);
    findPixelFormatHook = findPixelFormatUtf16;
    pixelFormatConverterHook = pixelFormatConverter;

    grey8Format = findPixelFormat(imaging::grey8Name);
    channel8Format = findPixelFormat(imaging::channel8Name);
    bgr24Format = findPixelFormat(imaging::bgr24Name);
    bgra32Format = findPixelFormat(imaging::bgra32Name);
    rgba64Format = findPixelFormat(imaging::rgba64Name);
    rgb24Format = findPixelFormat(imaging::rgb24Name);
    rgba32Format = findPixelFormat(imaging::rgba32Name);
    rgb565Format = findPixelFormat(imaging::rgb565Name);
    rgb555Format = findPixelFormat(imaging::rgb555Name);
    bgra32PremultipliedFormat = findPixelFormat(imaging::bgra32PremultipliedName);
    rgba32PremultipliedFormat = findPixelFormat(imaging::rgba32PremultipliedName);
    bgra32PremultipliedFormat->setPremultiplied(true);
    rgba32PremultipliedFormat->setPremultiplied(true);

    // The generic converters match channels by kind, so from a source with only luminance they
    // would fill red, green and blue with a constant instead of the grey level.
    for (PixelFormat* grey : {grey8Format, channel8Format}) {
        registerKernel(rgb24Format, grey, greyTo24Kernel);
        registerKernel(bgr24Format, grey, greyTo24Kernel);
    }
    registerKernel(bgra32Format, bgr24Format, rgb24To32Kernel);
    registerKernel(rgba32Format, rgb24Format, rgb24To32Kernel);
    registerKernel(bgr24Format, bgra32Format, rgb32To24Kernel);
    registerKernel(rgb24Format, rgba32Format, rgb32To24Kernel);
    registerKernel(bgr24Format, rgb565Format, rgb565To24Kernel);
    registerKernel(bgr24Format, rgb555Format, rgb555To24Kernel);
    registerKernel(bgra32PremultipliedFormat, bgr24Format, rgb24To32Kernel);
    registerKernel(rgba32PremultipliedFormat, rgb24Format, rgb24To32Kernel);
    // Premultiplying combines each colour with the pixel's alpha, which the generic converters
    // cannot do because they treat every channel on its own.
    registerKernel(bgra32PremultipliedFormat, bgra32Format, premultiplyKernel);
    registerKernel(rgba32PremultipliedFormat, rgba32Format, premultiplyKernel);
    registerKernel(bgra32Format, bgra32PremultipliedFormat, unpremultiplyKernel);
    registerKernel(rgba32Format, rgba32PremultipliedFormat, unpremultiplyKernel);
    // A grey level in all three channels, as the other grey conversions give it.
    for (PixelFormat* grey : {grey8Format, channel8Format}) {
        registerKernel(rgb565Format, grey, greyTo565Kernel);
        registerKernel(rgb555Format, grey, greyTo555Kernel);
    }
}

void stopPixelFormatModule() {
    // Freeing the first format of a bucket frees the others through next_, together with their
    // converters. The pointers below would then refer to freed objects, so they are cleared as
    // well.
    for (auto& bucket : buckets) RefCountedObject::free(bucket.exchange(nullptr));
    for (PixelFormat** f :
         {&grey8Format, &channel8Format, &bgr24Format, &bgra32Format, &rgba64Format, &rgb24Format, &rgba32Format,
          &rgb565Format, &rgb555Format, &bgra32PremultipliedFormat, &rgba32PremultipliedFormat})
        *f = nullptr;
    findPixelFormatHook = nullptr;
    pixelFormatConverterHook = nullptr;
}

} // namespace zt
