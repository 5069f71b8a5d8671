#pragma once
// A text service of fixed measures that counts what it is asked, installed as the process's
// text service for the length of a test.
#include <cstdint>
#include <utility>

#include "drawing/text/text_service.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/pixel_format.h"

namespace zt::test {

class CountingTextService : public TextService {
public:
    static Ref<CountingTextService> create() { return Ref<CountingTextService>::adopt(new CountingTextService); }

    void defaultFont(FontSpec& out) override {
        TextService::defaultFont(out);
        out.textColor = defaultText;
        out.backgroundColor = defaultBackground;
        out.transparent = false;
    }
    void fontExtents(FontExtents& out, const FontSpec&) override {
        ++extentQueries;
        out = {9, 3, 12};
    }
    void outlineMetrics(const FontSpec&, int32_t& position, int32_t& thickness) override {
        ++outlineQueries;
        position = -2;
        thickness = 1;
    }
    // Every character is charWidth wide; the first one overhangs by one pixel on the left.
    int32_t measureText(const FontSpec&, const String&, int32_t, int32_t count, int32_t& leading,
                        int32_t& trailing) override {
        ++measures;
        leading = count > 0 ? -1 : 0;
        trailing = 0;
        return count * charWidth;
    }
    // Opaque pictures in the text colour, charWidth by 12 pixels per character.
    Ref<ImageHandle> renderText(const FontSpec& font, const String&, int32_t, int32_t count,
                                PixelPoint& offset) override {
        ++renders;
        offset = renderOffset;
        Ref<Bitmap> picture = Bitmap::create(count * charWidth, 12, bgra32Format);
        fillBitmapRect(picture.get(), {0, 0, picture->width(), picture->height()},
                       colorFromRgbTriple(font.textColor, 255));
        return makeHandleFromImage(picture.get(), true, u"text");
    }

    int32_t charWidth = 5;
    PixelPoint renderOffset{-1, 2};
    RgbTriple defaultText = makeRgbTriple(0, 0, 0);
    RgbTriple defaultBackground = makeRgbTriple(255, 255, 255);
    int extentQueries = 0;
    int outlineQueries = 0;
    int measures = 0;
    int renders = 0;

private:
    CountingTextService() = default;
};

// Makes the service the process's text service and puts the previous one back.
class ScopedTextService {
public:
    explicit ScopedTextService(TextService* service)
        : saved_(std::exchange(textService, service)) {}
    ~ScopedTextService() { textService = saved_; }
    ScopedTextService(const ScopedTextService&) = delete;
    ScopedTextService& operator=(const ScopedTextService&) = delete;

private:
    TextService* saved_;
};

} // namespace zt::test
