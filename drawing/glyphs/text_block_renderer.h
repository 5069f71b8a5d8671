#pragma once
// Draws a text block into a new 32-bit picture with the anti-aliased rasterizer: lines aligned
// left, centred or right, optional underline and strike-out bars, and a callback asked after every
// line and every composed row that can stop the work.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/vectors.h"
#include "drawing/glyphs/rect_list.h"
#include "drawing/glyphs/text_block.h"
#include "drawing/raster/rasterizer.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class TextBlockRenderer;

using TextBlockLineCallback = void (*)(void* context, TextBlockRenderer* renderer, bool& stop);

enum TextAlignment : uint8_t { textAlignLeft = 0, textAlignCentre = 1, textAlignRight = 2 };

class TextBlockRenderer : public RefCountedObject {
public:
    static Ref<TextBlockRenderer> create();

    // Frees the previous block when it was owned; the new one is owned only when owns is set.
    void setBlock(TextBlock* block, bool owns);
    TextBlock* block() const { return block_; }

    // The picture of the block at the scale, text in textColor over background (a background of
    // textColor's colour bits at alpha 0 leaves the picture transparent around the glyphs),
    // moved by offset, as a handle of that name.
    Ref<ImageHandle> draw(Color textColor, Color background, float scale, bool underline, bool strikeOut, Vec2 offset,
                          const String& name);
    Ref<ImageHandle> drawPlain(Color textColor, Color background, float scale);

    // The rectangles of the lines of the last draw, in picture pixels.
    const RectList& lineRects() const { return lineRects_; }
    float scale() const { return scale_; }
    Vec2 penOffset() const { return penOffset_; }

    float lineSpacing = 0;
    uint8_t alignment = textAlignLeft;
    TextBlockLineCallback lineCallback = nullptr;
    void* lineContext = nullptr;

protected:
    TextBlockRenderer() = default;
    void teardown() override;

private:
    static Vec2 transformPoint(void* context, Rasterizer* rasterizer, const PathElement* element);
    bool askToStop();
    void fillBar(const LineBox& box, float position, float thickness);

    TextBlock* block_ = nullptr;
    bool ownsBlock_ = false;
    Ref<Rasterizer> rasterizer_;
    Vec2 penOffset_;
    float scale_ = 0;
    RectList lineRects_;
};

} // namespace zt
