/*
 * Draws pictures, video surfaces and cross-fades as quads placed in space by an origin, two axes
 * and an anchor. Each draw turns its placement into a basis, reports the quad's corners as dirty,
 * binds programs, constants and extra textures, draws, and then undoes those bindings. Pictures
 * come either from a texture they own or from a cached tile view, and video from whichever planes
 * the surface has and the device can show. A cross-fade renders two scene items into pooled
 * textures first and blends them in one quad. Video surfaces are listed by raw pointer until they
 * report their own destruction.
 */
#include "gpu/scene/scene_view_pictures.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/assert.h"
#include "gpu/context/camera.h"
#include "gpu/context/feathered_quad_layout.h"
#include "gpu/context/gpu_texture.h"
#include "gpu/device/graphics_device.h"
#include "gpu/scene/program_scope.h"
#include "gpu/scene/scene_view.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/target/window_swap_chain.h"
#include "gpu/tiles/tiled_image_view.h"
#include "gpu/video/video_frame_surface.h"
#include "gpu/video/video_plane_texture.h"

namespace zt {

const ImageDrawParams defaultImageDrawParams{};

namespace {

// The stages the auxiliary textures of pictures and 32-bit video go to, and those of the
// masked YUV programs.
constexpr int32_t imageAuxiliaryStage = 1;
constexpr int32_t surfaceMaskStage = 3;

// The first GpuTexture among the picture's owned objects: a picture made from a render texture.
GpuTexture* textureOf(ImageHandle* image) {
    // Null when the picture owns nothing or owns no texture, which sends drawImage down the tile
    // view path.
    ObjectList* owned = image->ownedObjects();
    int32_t index = 0;
    if (!owned || !owned->findInstanceOf<GpuTexture>(index)) return nullptr;
    return dynamic_cast<GpuTexture*>(owned->get(index));
}

Vec3 scaledAxis(const Vec3& axis, double factor) {
    return scaleVec3(axis, static_cast<float>(factor));
}

// The third axis is the cross product of the other two, so its length follows theirs: axes of
// length 2 at right angles give one of length 4.
AffineBasis3 basisOf(const Vec3& origin, const Vec3& axisX, const Vec3& axisY) {
    AffineBasis3 basis;
    initAffineBasis3(basis, origin, axisX, axisY, crossVec3(axisX, axisY));
    return basis;
}

// Turns picture pixels into texture or level pixels: with both divisors 2, a rectangle 0, 0, 200,
// 100 becomes 0, 0, 100, 50. The divisors must not be zero.
RectF dividedRect(const RectF& rect, double sx, double sy) {
    return makeRectF(static_cast<float>(rect.left / sx), static_cast<float>(rect.top / sy),
                     static_cast<float>(rect.right / sx), static_cast<float>(rect.bottom / sy));
}

RectF scaledRect(const RectF& rect, float factor) {
    return makeRectF(rect.left * factor, rect.top * factor, rect.right * factor, rect.bottom * factor);
}

Color whiteWithAlpha(uint8_t alpha) {
    return makeColor(255, 255, 255, alpha);
}

// The device's L8 test for the adapter the context's target is on.
bool luminanceTexturesSupported(const RenderContext* context) {
    GraphicsDevice* device = graphicsDevice();
    // Without a device the answer is false, so drawSurface leaves both shader paths and tries the
    // grey565 plane.
    return device && device->supportsLuminanceTextures(device->adapterForRect(context->targetRectangle()));
}

// A missing texture leaves its stage unbound: the programs that would read it are not chosen
// without it, or read the stage's default.
void bindStage(RenderContext* context, int32_t stage, GpuTexture* texture) {
    WindowSwapChain* target = context->target();
    if (!target || !texture) return;
    if (DeviceTexture* device = texture->deviceTexture()) target->setTexture(stage, device, nullptr);
}

void unbindStages(RenderContext* context, int32_t first, int32_t count) {
    WindowSwapChain* target = context->target();
    if (!target) return;
    for (int32_t stage = first; stage < first + count; ++stage) target->setTexture(stage, nullptr, nullptr);
}

// The four corners of rect under the basis with anchor on its origin, clockwise from top-left.
struct QuadCorners {
    Vec3 topLeft, topRight, bottomRight, bottomLeft;
};
QuadCorners cornersOf(const AffineBasis3& basis, Vec2 anchor, const RectF& rect) {
    // The anchor is subtracted first, so the rectangle's point at the anchor lands on the basis
    // origin: with anchor 50, 50 the corner 0, 0 becomes -50, -50 along the axes.
    const auto at = [&](float x, float y) { return basis3PointAt(basis, {x - anchor.x, y - anchor.y, 0}); };
    return {at(rect.left, rect.top), at(rect.right, rect.top), at(rect.right, rect.bottom), at(rect.left, rect.bottom)};
}

} // namespace

int32_t imageProgramIndex(uint8_t auxMode, bool premultiplied) {
    switch (auxMode) {
    case 0:
        return premultiplied ? pixelProgram::premultipliedTexture : -1;
    case 1:
        return premultiplied ? pixelProgram::auxiliaryMode1Premultiplied : pixelProgram::auxiliaryMode1;
    // Every mode above 1 is drawn as mode 2, without an assertion.
    default:
        return premultiplied ? pixelProgram::auxiliaryMode2Premultiplied : pixelProgram::auxiliaryMode2;
    }
}

int32_t surfaceProgramIndex(uint8_t yuvMode, bool masked) {
    ZT_ASSERT(yuvMode <= 2, "video surface drawn in yuv mode " + std::to_string(yuvMode));
    // Modes 1 and 2 share a program and differ only in the constant yuvFieldConstant gives them,
    // so drawSurface has to set that constant whenever the mode is not 0.
    if (masked) return yuvMode == 0 ? pixelProgram::yuvMasked : pixelProgram::yuvFieldMasked;
    return yuvMode == 0 ? pixelProgram::yuv : pixelProgram::yuvField;
}

Vec2 yuvFieldConstant(uint8_t yuvMode) {
    return yuvMode == 2 ? makeVec2(1, yuvModeTwoConstant) : makeVec2(0, 0);
}

uint8_t opacityAlpha(double opacity) {
    // The clamp comes before the cast because converting an out-of-range double to uint8_t is
    // undefined. An opacity of 0.5 gives 127.5 and so 127.
    return static_cast<uint8_t>(std::clamp(std::trunc(opacity * 255), 0.0, 255.0));
}

uint8_t roundedAlpha(double factor) {
    // Here 0.5 gives 127.5 and so 128, one step above opacityAlpha. Tile views and the cross-fade
    // take this rounding, while the vertex colours of textured pictures and video take the
    // truncated one.
    return static_cast<uint8_t>(std::clamp(std::nearbyint(factor * 255), 0.0, 255.0));
}

void applyDrawParamsToTileView(TiledImageView* view, const ImageDrawParams& params) {
    // None of these settings is part of the view's key, so draws that differ only in them can look
    // up the same view. Each is therefore written anew on every draw.
    view->opacity = roundedAlpha(params.opacity);
    view->pointSampling = params.smooth == 0;
    view->mipmapped = true;
    view->lodBias = params.lodBias;
    view->feathered = params.feathered != 0;
}

TileViewKey tileViewKeyFromParams(const ImageDrawParams& params) {
    // drawImage and refreshImage both build their key here; a refresh reaches the view a draw uses
    // only if these five parameters agree.
    return {params.level, params.cellColumns, params.cellRows, params.cellMode != 0, params.premultipliedSource != 0};
}

// Both branches reduce the picture to an anchor, a basis and a source rectangle in the pixels of
// whatever is sampled, and the rest works on those three. The result is false without tile views,
// true when no program was pushed, and otherwise the target's answer to popping the program.
bool SceneView::drawImage(ImageHandle* image, const Vec3& origin, Vec2 anchor, const Vec3& axisX, const Vec3& axisY,
                          const ImageDrawParams& params) {
    ZT_ASSERT(image, "picture drawn without picture");
    GpuTexture* texture = textureOf(image);
    TiledImageView* view = nullptr;
    Vec2 at;
    RectF source;
    AffineBasis3 basis;
    bool premultiplied = params.premultipliedSource != 0;
    if (texture) {
        // A texture rendered at another scale than the scene (a transition's): its pixels are
        // textureScale picture pixels each.
        const double sx = textureScaleX, sy = textureScaleY;
        source = isEmptyRectF(params.sourceRect) ? rectFFromSize(image->info().width, image->info().height)
                                                 : dividedRect(params.sourceRect, sx, sy);
        // Dividing the anchor and source while multiplying the axes cancels out on screen. At
        // scale 2, picture point 100 with anchor 50 becomes 50 and 25, and the difference of 25
        // times the doubled axis is again 50.
        at = makeVec2(static_cast<float>(anchor.x / sx), static_cast<float>(anchor.y / sy));
        basis = basisOf(origin, scaledAxis(axisX, sx), scaledAxis(axisY, sy));
        texture->nearestSampling = params.smooth == 0;
        // Either sign is enough: the caller's flag or the texture's own. The choice of program
        // below depends on it, so it must be settled before then.
        premultiplied = premultiplied || texture->premultiplied();
    } else {
        // Leaves before anything is marked dirty, pushed or bound, so there is nothing to undo.
        if (!tileViews) return false;
        // Level n holds the picture at 1 / 2^n: its pixels are 2^n picture pixels each.
        const double f = std::ldexp(1.0, params.level);
        at = makeVec2(static_cast<float>(anchor.x / f), static_cast<float>(anchor.y / f));
        basis = basisOf(origin, scaledAxis(axisX, f), scaledAxis(axisY, f));
        view = tileViews->lookupOrCreate(image, tileViewKeyFromParams(params));
        // An auxiliary mode turns tinting on even when the tinted parameter is 0.
        view->tinted = params.tinted != 0 || params.auxMode != 0;
        view->tintBlue = params.tintBlue;
        view->tintGreen = params.tintGreen;
        view->tintRed = params.tintRed;
        view->tileValue = params.tileValue;
        applyDrawParamsToTileView(view, params);
        // The view's own rectangle is used undivided, while the caller's is in picture pixels and
        // is brought to the level: at level 2 a width of 400 becomes 100.
        source =
            isEmptyRectF(params.sourceRect) ? rectFFromRect(view->sourceRect()) : dividedRect(params.sourceRect, f, f);
        premultiplied = premultiplied || view->premultiplied();
    }
    const QuadCorners c = cornersOf(basis, at, source);
    addQuadToDirtyRect(c.topLeft, c.topRight, c.bottomRight, c.bottomLeft);

    const Color colour = whiteWithAlpha(opacityAlpha(params.opacity));
    // Only a texture needs a layout made here; a tile view gets its feathering through its own
    // flag and lays itself out in its draw.
    const bool feathered = texture && params.feathered != 0;
    FeatheredQuadLayout layout;
    if (feathered) context->layoutFeatheredQuad(layout, basis, at, eye, source, featherAllEdges);

    const int32_t index = imageProgramIndex(params.auxMode, premultiplied);
    ShaderProgram* shader = index >= 0 ? program(index) : nullptr;
    if (shader) pushShader(shader);
    if (params.auxMode != 0) {
        bindStage(context, imageAuxiliaryStage, params.auxTexture1);
        bindStage(context, imageAuxiliaryStage + 1, params.auxTexture2);
        setPixelConstant(0, params.auxConstant);
    }

    if (texture) {
        GpuTexture* const textures[] = {texture};
        if (feathered)
            context->drawFeatheredQuad(textures, 1, layout, colour, colour, colour, colour, featherAllEdges);
        else
            context->drawTexturedQuad(textures, 1, basis, at, {&source, 1}, colour, colour, colour, colour);
    } else {
        // The colour computed above is not passed on, since the view already carries the opacity
        // from applyDrawParamsToTileView.
        view->draw(basis, at, eye, source);
    }

    // With no program of its own the picture leaves the target's as it was.
    const bool answer = shader ? pushShader(nullptr) : true;
    if (params.auxMode != 0) unbindStages(context, imageAuxiliaryStage, 2);
    return answer;
}

// Tries the planar YUV planes first, then the 32-bit plane, then the grey565 one. A surface with
// no usable plane draws nothing, though its quad has already been marked dirty.
void SceneView::drawSurface(MediaSurface* surface, const Vec3& origin, Vec2 anchor, const Vec3& axisX,
                            const Vec3& axisY, const SurfaceDrawParams& params) {
    auto* video = dynamic_cast<VideoFrameSurface*>(surface);
    ZT_ASSERT(video, "drawSurface on a surface that is not a video frame surface");
    ZT_ASSERT(!isEmptyRectF(params.sourceRect), "drawSurface with an empty source rectangle");
    ZT_ASSERT(params.yuvMode <= 2, "video surface drawn in yuv mode " + std::to_string(params.yuvMode));
    const Color colour = whiteWithAlpha(opacityAlpha(params.opacity));
    const RectF& source = params.sourceRect;
    const RectF chroma = scaledRect(source, chromaCoordinateScale);

    const AffineBasis3 basis = basisOf(origin, axisX, axisY);
    const QuadCorners c = cornersOf(basis, anchor, source);
    addQuadToDirtyRect(c.topLeft, c.topRight, c.bottomRight, c.bottomLeft);
    const bool feathered = params.feathered != 0;
    FeatheredQuadLayout layout;
    if (feathered) context->layoutFeatheredQuad(layout, basis, anchor, eye, source, surfaceFeatherEdges);
    // Textures and rectangles run in parallel, one rectangle for each texture. The feathered
    // branch passes no rectangles, because the layout was made from the source beforehand.
    const auto draw = [&](std::span<GpuTexture* const> textures, std::span<const RectF> rects, bool mayFeather) {
        const auto count = static_cast<int32_t>(textures.size());
        if (feathered && mayFeather)
            context->drawFeatheredQuad(textures, count, layout, colour, colour, colour, colour, featherAllEdges);
        else
            context->drawTexturedQuad(textures, count, basis, anchor, rects, colour, colour, colour, colour);
    };

    // Both are needed for either shader path, the 32-bit one included, even when its auxiliary
    // mode is 0 and it pushes no program.
    const bool capable = pixelShadersSupported() && luminanceTexturesSupported(context);
    VideoPlaneTexture* luma = video->plane(PlaneKind::y);
    VideoPlaneTexture* colour32 = video->plane(PlaneKind::bgra32);
    if (capable && luma) {
        {
            const ProgramScope yuv(this, surfaceProgramIndex(params.yuvMode, params.maskFlag != 0));
            if (params.yuvMode != 0) {
                const Vec2 field = yuvFieldConstant(params.yuvMode);
                setPixelConstant(2, field.x, field.y);
            }
            if (params.maskFlag) {
                const float f = params.c3Value;
                // The reciprocal goes along with the value, and zero or a negative value sends 0
                // in its place to avoid the division: 4 gives 4 and 0.25, 0 gives 0 and 0.
                setPixelConstant(3, f, f > 0 ? 1 / f : 0);
                setPixelConstant(4, params.c4Value.x, params.c4Value.y);
            }
            const auto height = static_cast<float>(luma->textureHeight());
            setPixelConstant(1, height, static_cast<float>(luma->reciprocalHeight()));
            setPixelConstant(0, params.auxConstant);
            // The media element gives no masks: their stages then stay unbound, which only the mask
            // programs would read.
            bindStage(context, surfaceMaskStage, params.auxTexture1);
            bindStage(context, surfaceMaskStage + 1, params.auxTexture2);
            GpuTexture* const planes[] = {luma, video->plane(PlaneKind::u), video->plane(PlaneKind::v)};
            const RectF rects[] = {source, chroma, chroma};
            draw(planes, rects, true);
        }
        // Runs after the block has ended the program scope, so the mask program is no longer in
        // force when its stages are emptied.
        unbindStages(context, surfaceMaskStage, 2);
    } else if (capable && colour32) {
        ShaderProgram* shader = nullptr;
        if (params.auxMode != 0) {
            // Mode 0 is excluded by the condition above, so the index cannot be the -1 that
            // imageProgramIndex gives for a straight-alpha picture without auxiliary mode.
            shader = program(imageProgramIndex(params.auxMode, false));
            if (shader) pushShader(shader);
            bindStage(context, imageAuxiliaryStage, params.auxTexture1);
            bindStage(context, imageAuxiliaryStage + 1, params.auxTexture2);
            setPixelConstant(0, params.auxConstant);
        }
        GpuTexture* const one[] = {colour32};
        draw(one, {&source, 1}, true);
        if (shader) pushShader(nullptr);
        if (params.auxMode != 0) unbindStages(context, imageAuxiliaryStage, 2);
    } else if (VideoPlaneTexture* grey = video->plane(PlaneKind::grey565)) {
        GpuTexture* const one[] = {grey};
        // The fallback draws its single plane without a program and with feathering refused,
        // whatever the parameters ask for.
        draw(one, {&source, 1}, false);
    }
}

// Renders the second item over the tiled pattern and the first over a plain backdrop, each into
// its own pooled texture, then draws both textures in one quad whose alpha carries the factor.
// Without pixel shaders or the pool, neither item is drawn.
void SceneView::drawCrossFade(SceneItem* first, SceneItem* second, ImageHandle* pattern, double factor) {
    if (!pixelShadersSupported() || !fullPool) return;
    ViewportSpec saved;
    context->viewportSpec(saved);
    // The pooled textures start at their own corner, so items are placed at the origin in them;
    // the saved placement is needed again for the final quad and the restore.
    const ViewportSpec inner = placementAtOrigin(saved);

    Ref<PooledTexture> secondTexture = fullPool->acquire(context);
    Ref<PooledTexture> firstTexture = fullPool->acquire(context);
    DeviceTexture* secondDevice = secondTexture->deviceTexture();
    DeviceTexture* firstDevice = firstTexture->deviceTexture();
    if (secondDevice && firstDevice) {
        context->pushRenderTarget(secondDevice, 0, 0);
        context->clearTarget(contentClearColor, false);
        const int32_t pw = pattern ? pattern->info().width : 0;
        const int32_t ph = pattern ? pattern->info().height : 0;
        // Skips a missing pattern and also one with an empty side, which would divide by zero
        // below.
        if (pw > 0 && ph > 0) {
            setViewportAt({0, 0});
            // Rounds up so that the pattern covers the whole content: 100 pixels with a pattern 30
            // wide give 129 / 30 = 4 columns, the last running past the edge.
            const int32_t columns = (secondTexture->contentWidth() + pw - 1) / pw;
            const int32_t rows = (secondTexture->contentHeight() + ph - 1) / ph;
            for (int32_t i = 0; i < columns; ++i)
                for (int32_t j = 0; j < rows; ++j)
                    drawImage(pattern, makeVec3(static_cast<float>(pw * i), static_cast<float>(ph * j), 0), {},
                              {1, 0, 0}, {0, 1, 0}, defaultImageDrawParams);
        }
        // Has to follow the pattern, which would otherwise cover the item.
        drawItem(second, inner);
        popTarget();

        context->pushRenderTarget(firstDevice, 0, 0);
        context->clearTarget(backdropClearColor, true);
        drawItem(first, inner);
        popTarget();

        // Read only after both pops, when the context is back on the target it had at the start;
        // the blend mode must change there and not on a pooled texture.
        WindowSwapChain* target = context->target();
        if (target) target->setBlendMode(blendSeparateAlpha);
        {
            const ProgramScope fade(this, pixelProgram::crossFade);
            // A factor of 0.25 gives 63.75 and so an alpha of 64.
            const Color colour = whiteWithAlpha(roundedAlpha(factor));
            setViewportAt(viewportCorner(saved));
            GpuTexture* const textures[] = {firstTexture.get(), secondTexture.get()};
            const RectF rects[] = {rectFFromSize(firstTexture->contentWidth(), firstTexture->contentHeight()),
                                   rectFFromSize(secondTexture->contentWidth(), secondTexture->contentHeight())};
            context->drawTexturedQuad(textures, 2, basisOf({}, {1, 0, 0}, {0, 1, 0}), {}, rects, colour, colour, colour,
                                      colour);
        }
        if (target) target->setBlendMode(blendNormal);
        restoreViewport(saved);
    }
    // Reached also when a device texture was missing, so both textures are handed back either way.
    // Detaching gives up the Ref's hold, leaving the release to free alone.
    PooledTexture::free(firstTexture.detach());
    PooledTexture::free(secondTexture.detach());
}

void SceneView::refreshImage(ImageHandle* image, const ImageDrawParams& params) {
    if (!tileViews || !image) return;
    TiledImageView* view = tileViews->lookupOrCreate(image, tileViewKeyFromParams(params));
    // Set here because the lookup may have just created the view, which then has not been through
    // applyDrawParamsToTileView.
    view->mipmapped = true;
    view->refreshTiles();
}

Ref<VideoFrameSurface> SceneView::createVideoFrameSurface(int32_t width, int32_t height, bool rgb32) {
    Ref<VideoFrameSurface> surface = VideoFrameSurface::create(context, width, height, rgb32);
    // The list holds plain pointers and keeps no surface alive; the caller owns the returned
    // reference. This callback takes the entry out again, so no pointer outlives its surface in
    // the list.
    surface->setOnDestroyed(forgetSurface, this);
    surfaces.push_back(surface.get());
    return surface;
}

void SceneView::forgetSurface(void* data, VideoFrameSurface* surface) {
    std::erase(static_cast<SceneView*>(data)->surfaces, surface);
}

} // namespace zt
