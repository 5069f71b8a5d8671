#pragma once
// SceneView: the renderer of the document view. It sits on one window's render context and
// draws scene items (pages, elements) under a placement: pictures through GPU textures or tiled
// views, video frames, cross-fades, page transitions, coloured and gradient rectangles, and two
// item effects, a multi-pass blur at half resolution and an offscreen opacity layer. It owns the
// pixel programs, three texture pools, the render target pair of layers, the tile view cache
// and the list of video frame surfaces it made. Main thread only; the lock is held only while
// the programs are made.
//
// The item drawing, effects, fills, viewports and read-back are in scene_view.cpp (and the
// blur and fills beside it); pictures, video and cross-fades in scene_view_pictures.cpp;
// transitions, accumulation and offscreen layers in scene_view_transitions.cpp and
// scene_view_layers.cpp.
#include <cstdint>
#include <functional>
#include <vector>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/geometry/vectors.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/threads/sync.h"
#include "gpu/context/render_context.h"
#include "gpu/gpu_constants.h"
#include "gpu/layers/bitmap_texture.h"
#include "gpu/layers/render_target_pair.h"
#include "gpu/layers/texture_pool.h"
#include "gpu/shaders/pixel_program_set.h"
#include "gpu/tiles/tile_view_cache.h"
#include "gpu/transitions/transition.h"
#include "gpu/transitions/transition_descriptor.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"

namespace zt {

class GridMesh;
class LayerGridMesh;
class MediaSurface;
class SceneView;
class TiledImageView;
class VideoFrameSurface;

// Everything the view draws.
class SceneItem : public RefCountedObject {
public:
    // At or above blurThreshold the item is blurred; below 0 it is drawn through an opacity
    // layer; otherwise plainly.
    virtual float effectValue() = 0;
    // After the outermost frame that drew the item; the view does not use the answer.
    virtual bool afterFrame() = 0;
    virtual void draw(SceneView* view) = 0;

    // Set while the item is drawn for a texture-pair transition.
    uint8_t inLayer = 0;
};

// The record of fillRect.
struct FillStyle {
    // A set byte feathers that edge.
    uint8_t softLeft = 0;
    uint8_t softTop = 0;
    uint8_t softRight = 0;
    uint8_t softBottom = 0;
    // 0..3 diagonal gradients from color1 in one corner to color2 in the opposite one, 4..7
    // two-colour gradients across the rectangle, 8 solid color1.
    uint8_t kind = 8;
    Color color1 = 0;
    Color color2 = 0;
    // In units of the axis vectors.
    float width = 1;
    float height = 1;
    // Nothing is drawn at or below 0.
    float opacity = 1;
};

// No soft edges, solid, one unit square, opaque; callers always set the colours.
constexpr FillStyle defaultFillStyle{};

// What drawImage is told.
struct ImageDrawParams {
    // Soft edges on all four sides.
    uint8_t feathered = 0;
    // Selects the premultiplied programs; part of the tile-view key.
    uint8_t premultipliedSource = 0;
    float opacity = 1;
    // Linear filtering; clear is point sampling.
    uint8_t smooth = 0;
    // Picture pixels; empty is the whole picture.
    RectF sourceRect;
    // The tiled view's tint colour.
    uint8_t tinted = 0;
    uint8_t tintBlue = 0;
    uint8_t tintGreen = 0;
    uint8_t tintRed = 0;
    // Drawn from the picture's level (each halves both sides) and scaled by 2^level.
    int32_t level = 0;
    float lodBias = 0;
    // A grid of cellColumns x cellRows cells read through a cell-padded picture.
    uint8_t cellMode = 0;
    int32_t cellColumns = 0;
    int32_t cellRows = 0;
    int32_t tileValue = 0;
    // Pixel constant c0 when an auxiliary mode is on.
    float auxConstant = 0;
    // Not owned; null allowed when auxMode is 0.
    GpuTexture* auxTexture1 = nullptr;
    GpuTexture* auxTexture2 = nullptr;
    // 0 none, 1 or 2.
    uint8_t auxMode = 0;
};

// A whole picture drawn plainly.
extern const ImageDrawParams defaultImageDrawParams;

// What drawSurface is told.
struct SurfaceDrawParams {
    float opacity = 1;
    uint8_t feathered = 0;
    // 0..2.
    uint8_t yuvMode = 0;
    // Luma pixels; must not be empty.
    RectF sourceRect;
    // The mask programs, with constants c3 and c4.
    uint8_t maskFlag = 0;
    Vec2 c4Value;
    // c3 = (f, 1 / f when f > 0, else 0).
    float c3Value = 0;
    float auxConstant = 0;
    // Not owned.
    GpuTexture* auxTexture1 = nullptr;
    GpuTexture* auxTexture2 = nullptr;
    // 0..2, for the single-texture path.
    uint8_t auxMode = 0;
};

// The per-item record of a transition, kept by the caller. The view rebuilds an ordinary
// transition when the placement rectangle changes, never for a new descriptor: whoever gives a
// slot a new descriptor drops its cached transition.
struct TransitionSlot {
    // Null: no transition.
    Ref<TransitionDescriptor> descriptor;
    double duration = 0;
    // Feather width per unit of rectangle width.
    float featherFactor = 0;
    // In the transition's time units, set by the caller each frame.
    double progress = 0;
    // Built on first need.
    Ref<Transition> transition;
};

// Draws a transition's layer through its mesh.
class TransitionLayerItem : public SceneItem {
public:
    TransitionLayerItem(Transition* transition, LayerGridMesh* layer);
    float effectValue() override;
    bool afterFrame() override;
    void draw(SceneView* view) override;

    // Not owned.
    Transition* transition = nullptr;
    LayerGridMesh* layer = nullptr;
};

// The transitions that render both pictures into the two textures of the target pair and draw
// the result themselves. The view calls setTime, setSources, renderTargets, then draws
// resultItem and calls finish.
class TargetPairTransition : public Transition {
public:
    virtual void renderTargets(RenderTargetPair* targetPair) = 0;
    virtual void finish() = 0;
    // The subclass's own; the view does not call it.
    virtual void reserved() = 0;
    // Normalised 0..1.
    virtual void setTime(float t) = 0;
    virtual void setSources(SceneItem* oldItem, SceneItem* newItem) = 0;

    // Copied into both items' inLayer while they are rendered.
    uint8_t layerOption = 0;
    // Drawn after both pictures were rendered; the subclass sets it.
    Ref<SceneItem> resultItem;
};

// How a blur of half-size radius r runs: the single mix when mix is set, else passPairs full
// pass pairs at steps 1, 2, 4... and a last pair at step lastStep with lastWeight.
struct BlurPlan {
    bool mix = false;
    double mixFactor = 0;
    int32_t passPairs = 0;
    int32_t lastStep = 1;
    double lastWeight = 0;
};
BlurPlan planBlur(double halfRadius);

class SceneView : public RefCountedObject {
public:
    static Ref<SceneView> create(RenderContext* context);

    // The programs, ending with updateTargets; under the lock.
    void createShaderPrograms();
    void updateTargets();
    void beginFrame();
    // Presents in mode 0 only.
    bool endFrame();
    bool isReady() const;
    bool pixelShadersSupported() const;
    // Null pops; the answer is the target's.
    bool pushShader(ShaderProgram* program);
    // Null before createShaderPrograms or for an unused index.
    ShaderProgram* program(int32_t index) const { return programs.program(index); }

    // Items.
    bool drawItem(SceneItem* item, const ViewportSpec& placement);
    bool drawItemWithEffects(SceneItem* item);
    bool drawItemPlain(SceneItem* item);

    // Viewports.
    void setViewportAt(Vec2 offset);
    void restoreViewport(const ViewportSpec& saved);
    // Scene rectangle width over scene size width; 1 without a scene size.
    double viewportScale() const;
    Rect roundedSceneRect() const;

    // The pixel bounds of the quadrilateral (corners in drawing order around it) join the dirty
    // rectangle while an effect runs.
    void addQuadToDirtyRect(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3);
    // Where the point lands on the current render target, in pixels, as the context's camera
    // draws it.
    Vec2 projectToPixels(const Vec3& point) const;
    // Inverted (left and top at the largest value, right and bottom at the smallest), so that the
    // first quad sets it.
    void resetDirtyRect();

    // Fills.
    void fillRect(const Vec3& origin, Vec2 anchor, const Vec3& axisX, const Vec3& axisY, const FillStyle& style);
    void drawFrame(const Vec3& origin, const Vec3& axisX, const Vec3& axisY, Vec2 anchor, Vec2 band, Vec2 size,
                   Color color, float opacity, uint8_t soft);
    void fillParallelogram(Vec2 p0, Vec2 p1, Vec2 p2, Color color);
    // Paints the viewport outside the scene rectangle.
    void fillOutside(uint8_t red, uint8_t green, uint8_t blue);
    void clearRect(Color color, const Rect& rect);

    // Pictures, video and cross-fades. drawImage answers the last pushShader.
    bool drawImage(ImageHandle* image, const Vec3& origin, Vec2 anchor, const Vec3& axisX, const Vec3& axisY,
                   const ImageDrawParams& params);
    void drawSurface(MediaSurface* surface, const Vec3& origin, Vec2 anchor, const Vec3& axisX, const Vec3& axisY,
                     const SurfaceDrawParams& params);
    void drawCrossFade(SceneItem* first, SceneItem* second, ImageHandle* pattern, double factor);
    void refreshImage(ImageHandle* image, const ImageDrawParams& params);
    // A new surface on the view's context, in the view's list until it goes.
    Ref<VideoFrameSurface> createVideoFrameSurface(int32_t width, int32_t height, bool rgb32);

    // Transitions, accumulation and offscreen layers.
    void drawWithTransition(SceneItem* oldItem, SceneItem* newItem, TransitionSlot* slot, const ViewportSpec& placement,
                            Vec2 contentSize);
    LayerGridMesh* drawIntoLayer(SceneItem* item, bool extendEdges, const ViewportSpec& placement);
    void beginAccumulation();
    void accumulate(double a, double b);
    void endAccumulation();
    Ref<PooledTexture> beginOffscreenLayer();
    void endOffscreenLayer();
    // Takes the texture back to fullPool.
    void drawLayerTexture(Ref<PooledTexture> texture, uint8_t opacity, PixelPoint at);

    // Read-back and snapshots: mode 1 only copies the target; other modes answer true.
    bool readBack(RowImage* picture);
    // A 24-bit picture of the window rectangle; null when the read-back failed.
    Ref<ImageHandle> snapshot();

    // The fields, in the order the view's design has them. Not owned: context, layerItem.
    Ref<CriticalSection> lock;
    RenderContext* context = nullptr;
    Ref<TexturePool> fullPool;
    Ref<TexturePool> halfPool;
    Ref<TexturePool> widePool;
    Ref<TileViewCache> tileViews;
    Ref<BitmapTexture> softEdgeTexture;
    ViewportSpec currentViewport;
    ViewportSpec layerSavedViewport;
    ViewportSpec blurSavedViewport;
    ViewportSpec accumulationSavedViewport;
    ViewportSpec layerPlacement;
    double textureScaleX = 1;
    double textureScaleY = 1;
    int32_t frameDepth = 0;
    uint8_t effectBusy = 0;
    Vec3 eye;
    Ref<RenderTargetPair> targetPair;
    SceneItem* layerItem = nullptr;
    Ref<PooledTexture> opacityLayer;
    // The programs and their stack.
    PixelProgramSet programs;
    Rect clip;
    Rect dirty;
    uint8_t inTransition = 0;
    Ref<PooledTexture> accumulationCurrent;
    Ref<PooledTexture> accumulationHistory;
    // Not owned: each surface leaves the list when it goes.
    std::vector<VideoFrameSurface*> surfaces;
    // 0 presents at the end of each outermost frame; readBack works in mode 1 only.
    uint8_t mode = 0;

protected:
    explicit SceneView(RenderContext* context);
    // Detaches the surfaces still listed and releases what the view made; not the context.
    void teardown() override;

private:
    // The item through its effect (v below 0 or at least blurThreshold).
    bool drawEffect(SceneItem* item, float v);
    // Outermost: draw between beginFrame and endFrame when ready, then the item's afterFrame; the
    // answer is endFrame's. Nested: draw's answer, false without a ready context.
    bool drawInFrame(SceneItem* item, const std::function<bool()>& draw);
    // False, with nothing pushed, when no layer texture can be made: the item is then drawn
    // plainly.
    bool beginOpacityLayer();
    void endOpacityLayer(double parameter);
    void drawBlurred(SceneItem* item, double radius);
    // Null destination: the last pass, onto the outer target at full size.
    void blurPass(PooledTexture* source, PooledTexture* destination, int32_t step, bool vertical, double weight);
    void blurMix(PooledTexture* sharp, PooledTexture* blurred, double t);
    // The half-size dirty region's corner in a texture of that size.
    PixelPoint halfDirtyCorner(const GpuTexture* texture) const;
    // The viewport over the whole of an offscreen texture at the target's origin, one scene unit
    // per pixel: a texture smaller than the clip cannot take the clip's viewport.
    void setTextureViewport(const GpuTexture* texture);
    void setPixelConstant(int32_t index, float x, float y = 0, float z = 0, float w = 0);
    // Onto the current target at the origin, one pixel per texture pixel, at the texture's opacity.
    void drawWholeTexture(GpuTexture* texture);
    // Pushed as the render target at the origin and cleared to contentClearColor; false, with
    // nothing pushed, without a device texture.
    bool pushClearedTarget(GpuTexture* texture);
    void popTarget();
    // The surface callback of createVideoFrameSurface.
    static void forgetSurface(void* data, VideoFrameSurface* surface);
};

// The top-left corner of the placement's viewport rectangle.
Vec2 viewportCorner(const ViewportSpec& spec);
// The placement with its viewport moved to the target's origin, the pixel origin following.
ViewportSpec placementAtOrigin(const ViewportSpec& spec);
// The placement with its scene rectangle centred in the viewport rectangle.
ViewportSpec centredPlacement(const ViewportSpec& spec);
// The picture size a fits into b at a's aspect, never enlarged.
ImageSize fitSizeWithin(ImageSize a, ImageSize b);
// a scaled to fill b on the side that binds, enlarging as needed.
ImageSize fitSizeTo(ImageSize a, ImageSize b);
// Alpha times opacity (truncated) below opacity 1; the colour itself otherwise.
Color scaleColorAlpha(Color color, float opacity);

// The tile-view key and settings of the draw parameters.
void applyDrawParamsToTileView(TiledImageView* view, const ImageDrawParams& params);
TileViewKey tileViewKeyFromParams(const ImageDrawParams& params);

} // namespace zt
