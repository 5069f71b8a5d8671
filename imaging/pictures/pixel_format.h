#pragma once
// Pixel formats, named by format strings of channel letters and bit counts ("A8R8G8B8": the
// channel written last is in the lowest bits). Each name is parsed once into one PixelFormat
// that lives for the whole run, so two pictures share a format exactly when they hold the same
// object. Each format keeps the converters from itself to other formats, made on first use.
#include <atomic>
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"

namespace zt {

enum PixelChannelKind : uint8_t {
    channelPadding = 0,
    channelRed = 1,
    channelGreen = 2,
    channelBlue = 3,
    // Alpha ('A') and luminance ('Y') share the kind; the letter tells them apart.
    channelAlphaOrLuminance = 4,
};

struct PixelChannel {
    uint8_t kind = channelPadding;
    int32_t bits = 0;
    bool premultiplied = false;
    char letter = 0;
};

class PixelConverter;

class PixelFormat : public RefCountedObject {
public:
    // The format a string describes, or null when the string does not parse.
    static PixelFormat* parse(const AnsiString& name);

    const AnsiString& name() const { return name_; }
    bool hasColour() const { return hasColour_; }
    bool hasLuminance() const { return hasLuminance_; }
    bool hasAlpha() const { return hasAlpha_; }
    bool premultiplied() const { return premultiplied_; }
    bool hasOddBitChannel() const { return hasOddBitChannel_; }
    int32_t bytesPerPixel() const { return bytesPerPixel_; }
    int32_t bitsPerPixel() const { return bitsPerPixel_; }
    // Element 0 is the channel in the lowest bits of the pixel.
    const std::vector<PixelChannel>& channels() const { return channels_; }

    void setPremultiplied(bool premultiplied) { premultiplied_ = premultiplied; }

    // Registry chaining: the next format of the same bucket.
    PixelFormat* next() const { return next_; }
    void setNext(PixelFormat* next) { next_ = next; }

    // The converter list of this format, newest first. Readers walk it without a lock; entries
    // are only ever added at the head, under converterLock().
    PixelConverter* firstConverter() const { return converters_.load(std::memory_order_acquire); }
    void pushConverter(PixelConverter* converter);
    CriticalSection& converterLock() { return *lock_; }

protected:
    void teardown() override;

private:
    AnsiString name_;
    bool hasColour_ = false;
    bool hasLuminance_ = false;
    bool hasAlpha_ = false;
    bool premultiplied_ = false;
    bool hasOddBitChannel_ = false;
    int32_t bytesPerPixel_ = 0;
    int32_t bitsPerPixel_ = 0;
    PixelFormat* next_ = nullptr;
    std::vector<PixelChannel> channels_;
    Ref<CriticalSection> lock_ = Ref<CriticalSection>::adopt(new CriticalSection);
    std::atomic<PixelConverter*> converters_{nullptr};
};

// Converts pixels from the format whose list holds it to its destination. Converters hold no
// state that changes after construction, so several threads may run one at once.
class PixelConverter : public RefCountedObject {
public:
    PixelFormat* destination() const { return destination_; }
    PixelConverter* next() const { return next_; }
    void setNext(PixelConverter* next) { next_ = next; }

    // count pixels from source into destRow starting at pixel destX of the destination format.
    void convertRow(void* destRow, int32_t destX, const void* source, int32_t count);
    virtual void convertPixels(uint8_t* dest, const uint8_t* source, int32_t count) = 0;

protected:
    explicit PixelConverter(PixelFormat* destination)
        : destination_(destination) {}

private:
    PixelFormat* destination_;
    PixelConverter* next_ = nullptr;
};

// The registered format of that name, created on first request. A name that does not parse is an
// assertion failure.
PixelFormat* findPixelFormat(const AnsiString& name);
PixelFormat* findPixelFormat(const String& name);
// The converter from source to destination, made on first request; null when either is null.
PixelConverter* pixelFormatConverter(PixelFormat* destination, PixelFormat* source);
// Puts a specialised converter in front of the source's list for that destination; the format
// takes over the reference.
void registerPixelConverter(PixelFormat* destination, PixelFormat* source, PixelConverter* converter);

// The same lookups for modules that start before this one and cannot link it.
extern PixelFormat* (*findPixelFormatHook)(const String& name);
extern PixelConverter* (*pixelFormatConverterHook)(PixelFormat* destination, PixelFormat* source);

// The standard formats, set when the pixel-format module starts.
extern PixelFormat* grey8Format;
extern PixelFormat* channel8Format;
extern PixelFormat* bgr24Format;
extern PixelFormat* bgra32Format;
extern PixelFormat* rgba64Format;
extern PixelFormat* rgb24Format;
extern PixelFormat* rgba32Format;
extern PixelFormat* rgb565Format;
extern PixelFormat* rgb555Format;
extern PixelFormat* bgra32PremultipliedFormat;
extern PixelFormat* rgba32PremultipliedFormat;

void startPixelFormatModule();
void stopPixelFormatModule();

} // namespace zt
