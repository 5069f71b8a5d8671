#pragma once
// Painter: the drawing context every control paints through. It keeps the coordinate and clip
// bookkeeping over its drawing surface: rectangles and points come in painter coordinates
// (surface coordinates minus the origin), and only what lies inside both the clip and the
// surface's damage reaches the surface. A paint cycle is damage-driven: only the pixels inside
// the frame's damage are touched.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/color/font_record.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/surfaces/draw_transform.h"
#include "drawing/surfaces/drawing_surface.h"
#include "drawing/text/measured_text.h"
#include "drawing/text/text_extents.h"
#include "drawing/text/text_run.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "imaging/loading/image_loader.h"

namespace zt {

class Painter;

// What a paint cycle runs; null paints nothing but the frame still runs.
struct PaintCallback {
    void (*callback)(void* context, Painter* painter) = nullptr;
    void* context = nullptr;
};

// Dark when the channels' integer mean is below 128.
bool isDarkColor(RgbTriple color);

class Painter : public RefCountedObject {
public:
    // Takes over the reference to target.
    static Ref<Painter> create(Ref<DrawingSurface> target);

    // One paint cycle: the clip becomes the whole surface, damage is invalidated, the callback
    // paints, the frame ends (also when the callback raises, whose exception then goes on) and,
    // when the callback completed, the frame's damage is presented.
    virtual void paint(const Rect& damage);
    // rect in surface coordinates, cut to the surface and added to its damage.
    void invalidateRect(const Rect& rect);
    // The clip within the damage; false and the stored empty Rect when nothing is visible.
    bool visibleRect(Rect& out) const;
    // clip, damage and rect (moved by the origin) together; false and the empty Rect when empty.
    bool clipRect(Rect& out, const Rect& rect) const;
    virtual bool isVisible(const Rect& rect) const;

    virtual void fillRect(const Rect& rect, Color color);
    // Covers rect with copies of image on a grid anchored at tileOrigin, each drawn with
    // drawImageAt clipped to rect.
    virtual void tileImage(const Rect& rect, ImageHandle* image, PixelPoint tileOrigin);
    // The run's top-left at point, inside clip. Anything but a TextRun is an assertion.
    virtual void drawText(MeasuredText* run, PixelPoint point, const Rect& clip);
    // Moves the painter's own transform to (x, y), where it stays, and draws image with it.
    virtual void drawImageAt(ImageHandle* image, const Rect& clip, int32_t x, int32_t y);
    virtual void drawImageTransformed(ImageHandle* image, const Rect& clip, DrawTransform& transform);
    // Asks the surface to copy rect (surface coordinates) to its own target.
    virtual void blitRect(const Rect& rect);
    // The end of each completed paint cycle, with the frame's damage; the base does nothing.
    virtual void present(const Rect& damage);

    virtual void fontExtents(FontExtents& out, const FontSpec& font);
    // Null when no text service is running.
    virtual Ref<TextRun> createTextRun(const String& text, int32_t start, int32_t length, const FontSpec& font,
                                       int32_t direction);
    // The surface's resize, with its answer.
    virtual bool surfaceRequest(void* handle, const Rect& rect);

    PixelPoint origin() const { return origin_; }
    void setOrigin(PixelPoint origin) { origin_ = origin; }
    // In surface coordinates; empty outside a paint cycle.
    const Rect& clip() const { return clip_; }
    DrawingSurface* target() const { return target_.get(); }
    DrawTransform& transform() { return transform_; }
    // The default font of text drawn without one of its own.
    FontSpec& font() { return font_; }
    void setPaintCallback(PaintCallback callback) { paintCallback_ = callback; }

protected:
    explicit Painter(Ref<DrawingSurface> target);
    void teardown() override;

private:
    // Draws image through transform, the origin added to its translation for the surface.
    void drawWithTransform(ImageHandle* image, const Rect& clip, DrawTransform& transform);

    PixelPoint origin_;
    Rect clip_;
    Ref<DrawingSurface> target_;
    DrawTransform transform_;
    FontSpec font_;
    PaintCallback paintCallback_;
};

} // namespace zt
