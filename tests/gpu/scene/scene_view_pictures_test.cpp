// Pictures, video surfaces and cross-fades of the scene view over the recording null device: what
// each path draws (vertices, programs, constants, stages), read from the recorded draws.
#include "gpu/scene/scene_view_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "foundation/core/assert.h"
#include "gpu/scene/scene_view.h"
#include "gpu/shaders/pixel_programs.h"
#include "gpu/tiles/tiled_image_view.h"
#include "gpu/video/video_frame_surface.h"
#include "gpu/video/video_plane_texture.h"
#include "host/d3d9/d3d9.h"
#include "host/d3d9/null/records.h"
#include "imaging/loading/bitmap_image_source.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/context/filled_texture.h"
#include "tests/gpu/scene/scene_fixture.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using namespace host;

// A media surface of another kind than the GPU's.
class OtherSurface : public MediaSurface {
public:
    OtherSurface()
        : MediaSurface(16, 16) {}
    // The surface is there to be refused for its kind, so these bodies merely complete the
    // interface.
    Ref<RowImage> lockPlane(PlaneKind) override { return {}; }
    bool unlockPlane(PlaneKind, RowImage*) override { return false; }
    void commit() override {}
};

// One vertex taken from a recorded draw: position, colour and the first texture coordinate set, in
// the order they have in the stream.
struct Drawn {
    Vec3 p;
    Color colour;
    Vec2 uv;
};

// A scene of 200 x 150, whose pooled textures are 256 x 256.
class Pictures : public test::Scene {
protected:
    // The base class makes the context and the view that placeView needs.
    void SetUp() override {
        Scene::SetUp();
        placeView();
    }
    void placeView() {
        // The viewport must be set before the targets are updated, since the size of the pooled
        // textures follows from it.
        context->setViewport(test::fullPlacement(200, 150));
        view->updateTargets();
    }
    void TearDown() override {
        // The fixture's own reference has to go before the base class takes down the context that
        // the texture was created with.
        texture.reset();
        Scene::TearDown();
    }
    // A device without pixel shader 2.0, made before the context and the view.
    void restartWithoutPixelShaders() {
        // Taken down from the users to the owner: the view and the pair first, then the open
        // frame, then the context. The new adapter is set before the instance module restarts, so
        // the context created afterwards finds the lower shader version.
        view.reset();
        pair.reset();
        context->endFrame(false);
        context.reset();
        d3d9::NullAdapter adapter = d3d9::defaultNullAdapter();
        // Version 1.4 lies below the 2.0 that the view's programs need.
        adapter.facts.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
        backend->setAdapters({adapter});
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        context = RenderContext::create();
        // The new context knows nothing of the old one's state, so window, frame, view, programs
        // and viewport are set up again.
        context->setWindow(window({0, 0, 640, 480}));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        view = SceneView::create(context.get());
        view->createShaderPrograms();
        placeView();
        // Checks the set-up itself: with shaders still supported, the tests built on it would
        // exercise the other path.
        ASSERT_FALSE(view->pixelShadersSupported());
    }

    // Refers to the device's live log. A reference to a record holds until the next draw, which
    // may move the vector's storage.
    const std::vector<d3d9::DrawRecord>& draws() { return device().draws; }
    // Unpacks the vertices of a draw, three per primitive, as in a triangle list: a plain quad
    // gives 6, and a feathered one of nine cells gives 54.
    static std::vector<Drawn> verticesOf(const d3d9::DrawRecord& draw) {
        const auto stride = static_cast<size_t>(draw.state.streamStride);
        std::vector<Drawn> out(draw.primitiveCount * 3);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t* v = draw.vertices.data() + i * stride;
            // Copied field by field, because the stream is raw bytes whose stride can differ from
            // the size of Drawn.
            std::memcpy(&out[i].p, v, sizeof(Vec3));
            std::memcpy(&out[i].colour, v + sizeof(Vec3), 4);
            // A stream without texture coordinates has a shorter stride. Reading them anyway would
            // take bytes of the next vertex, and on the last vertex run past the end of the data.
            if (stride >= sizeof(Vec3) + 4 + sizeof(Vec2)) std::memcpy(&out[i].uv, v + sizeof(Vec3) + 4, sizeof(Vec2));
        }
        return out;
    }
    // The vertices of every draw from the first index on.
    std::vector<Drawn> verticesSince(size_t first) {
        // The tiled path can split one picture over several draws, so its outline has to be
        // measured over the whole group.
        std::vector<Drawn> all;
        for (size_t i = first; i < draws().size(); ++i) {
            const std::vector<Drawn> vertices = verticesOf(draws()[i]);
            all.insert(all.end(), vertices.begin(), vertices.end());
        }
        return all;
    }
    // Whether the draw ran the program (-1: none); programs of equal code cannot be told apart.
    bool runs(const d3d9::DrawRecord& draw, int32_t index) const {
        // A record with an empty shader was drawn without a program. Otherwise the recorded code
        // is compared with the code of the program at the index.
        if (index < 0) return draw.pixelShader.empty();
        return !draw.pixelShader.empty() && view->program(index)->code() == draw.pixelShader;
    }
    // The four components of constant register r, as a vector that can be compared in one step.
    static std::vector<float> constantOf(const d3d9::DrawRecord& draw, size_t r) {
        return {constant(draw, r, 0), constant(draw, r, 1), constant(draw, r, 2), constant(draw, r, 3)};
    }
    static RectF boundsOf(const std::vector<Drawn>& vertices) {
        // Starts inside out, so the first vertex sets all four sides. An empty list leaves it
        // inside out.
        RectF r{1e9f, 1e9f, -1e9f, -1e9f};
        for (const Drawn& v : vertices) {
            r.left = std::min(r.left, v.p.x);
            r.top = std::min(r.top, v.p.y);
            r.right = std::max(r.right, v.p.x);
            r.bottom = std::max(r.bottom, v.p.y);
        }
        return r;
    }
    static void expectRect(const RectF& got, const RectF& want) {
        EXPECT_NEAR(got.left, want.left, 1e-3);
        EXPECT_NEAR(got.top, want.top, 1e-3);
        EXPECT_NEAR(got.right, want.right, 1e-3);
        EXPECT_NEAR(got.bottom, want.bottom, 1e-3);
    }

    // Such a picture has no texture attached, so drawImage takes it through the tiled views.
    static Ref<ImageHandle> pictureOf(int32_t width, int32_t height, PixelFormat* format = bgr24Format) {
        Ref<WrappedImage> image = createWrappedBitmap(width, height, format);
        return makeHandleFromImage(image.get(), true, u"picture");
    }
    // A picture that carries a texture of its own, as transitions make them.
    Ref<ImageHandle> texturePictureOf(int32_t width, int32_t height, bool premultiplied = false) {
        Ref<ImageHandle> picture = pictureOf(width, height);
        texture = test::FilledTexture::create(context.get(), {width, height}, 0xFF336699, premultiplied);
        // The picture receives a counted reference of its own through detach, while the fixture
        // keeps another to compare with the draws. A later call replaces the fixture's reference,
        // so it stands for the newest picture's texture.
        picture->ownedObjects()->add(Ref<GpuTexture>::share(texture.get()).detach());
        return picture;
    }
    // With pixel shaders, rgb32 selects between one bgra32 plane and the separate y, u and v
    // planes. Without them, a surface that is not rgb32 has a grey565 plane instead.
    Ref<VideoFrameSurface> surfaceOf(int32_t width, int32_t height, bool rgb32) {
        return view->createVideoFrameSurface(width, height, rgb32);
    }
    // The default source covers the whole of the 32 x 16 surfaces used by most video tests.
    static SurfaceDrawParams surfaceParams(const RectF& source = {0, 0, 32, 16}) {
        SurfaceDrawParams params;
        params.sourceRect = source;
        return params;
    }
    // From inside an item's draw, as the cross-fade element draws it; the count of clears
    // recorded before it starts.
    size_t crossFade(SceneItem* first, SceneItem* second, ImageHandle* pattern, double factor) {
        size_t clears = 0;
        Ref<test::TestItem> outer = test::makeItem(0, [&](SceneView* v) {
            // Counted inside the outer item's draw, so clears made by drawItem on the way there
            // are left out. The returned number is the index of the cross-fade's first clear.
            clears = device().clears.size();
            v->drawCrossFade(first, second, pattern, factor);
        });
        view->drawItem(outer.get(), test::fullPlacement(200, 150));
        return clears;
    }
    void drawSurfaceAtOrigin(MediaSurface* surface, const SurfaceDrawParams& params) {
        // With origin and anchor at zero and unit axes, source pixels keep their coordinates: a
        // source of (4, 2, 20, 10) covers that same rectangle in the scene.
        view->drawSurface(surface, {}, {}, {1, 0, 0}, {0, 1, 0}, params);
    }

    Ref<test::FilledTexture> texture;
};

// The program tables of pictures and video.

TEST(PictureProgramTable, AuxiliaryModeAndPremultipliedPickTheProgram) {
    // Mode 0 without premultiplication is the one case that needs no program, written as -1.
    // Within each mode, premultiplied selects the second variant.
    const struct {
        uint8_t auxMode;
        bool premultiplied;
        int32_t program;
    } cases[] = {
        {0, false, -1},
        {0, true, pixelProgram::premultipliedTexture},
        {1, false, pixelProgram::auxiliaryMode1},
        {1, true, pixelProgram::auxiliaryMode1Premultiplied},
        {2, false, pixelProgram::auxiliaryMode2},
        {2, true, pixelProgram::auxiliaryMode2Premultiplied},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imageProgramIndex(c.auxMode, c.premultiplied), c.program) << int(c.auxMode) << " " << c.premultiplied;
}

TEST(PictureProgramTable, YuvModeAndMaskPickTheProgramAndFieldConstant) {
    // Modes 1 and 2 share a program and are told apart by the constant in c2. Mode 0 has a program
    // without fields.
    const struct {
        uint8_t yuvMode;
        bool masked;
        int32_t program;
        Vec2 c2;
    } cases[] = {
        {0, false, pixelProgram::yuv, {0, 0}},
        {1, false, pixelProgram::yuvField, {0, 0}},
        {2, false, pixelProgram::yuvField, {1, yuvModeTwoConstant}},
        {0, true, pixelProgram::yuvMasked, {0, 0}},
        {1, true, pixelProgram::yuvFieldMasked, {0, 0}},
        {2, true, pixelProgram::yuvFieldMasked, {1, yuvModeTwoConstant}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.yuvMode) << " masked " << c.masked);
        EXPECT_EQ(surfaceProgramIndex(c.yuvMode, c.masked), c.program);
        EXPECT_EQ(yuvFieldConstant(c.yuvMode).x, c.c2.x);
        EXPECT_EQ(yuvFieldConstant(c.yuvMode).y, c.c2.y);
    }
    // One past the last mode: it must stop with an assertion, not fall through to some program.
    EXPECT_ASSERTION(surfaceProgramIndex(3, false), "yuv mode 3");
}

TEST(PictureProgramTable, OpacityDropsItsFractionAndFactorsRoundToEven) {
    // 0.5 * 255 is 127.5, and the fraction is dropped. Opacities outside 0 to 1 are clamped first;
    // unclamped, 1.5 would give 382, which wraps to 126 in a byte.
    EXPECT_EQ(opacityAlpha(0.5), 127);
    EXPECT_EQ(opacityAlpha(1), 255);
    EXPECT_EQ(opacityAlpha(1.5), 255);
    EXPECT_EQ(opacityAlpha(-0.25), 0);
    // The same 127.5 goes to the even 128 here, one more than opacityAlpha gives. The two
    // functions are therefore not interchangeable: drawing a picture's own texture uses the first,
    // a cross-fade the second.
    EXPECT_EQ(roundedAlpha(0.5), 128);
    // 0.5 / 255 * 255 = 0.5 rounds to the even 0, 1.5 / 255 to 2.
    EXPECT_EQ(roundedAlpha(0.5 / 255), 0);
    EXPECT_EQ(roundedAlpha(1.5 / 255), 2);
    EXPECT_EQ(roundedAlpha(2), 255);
}

TEST(PictureProgramTable, DrawParamsGiveTheTileViewKeyAndSettings) {
    // The key decides which cached tile view a picture gets. Level, columns and rows have
    // different values here, so mixed-up fields would show.
    ImageDrawParams params;
    params.level = 3;
    params.cellMode = 1;
    params.cellColumns = 4;
    params.cellRows = 2;
    params.premultipliedSource = 1;
    const TileViewKey key = tileViewKeyFromParams(params);
    EXPECT_EQ(key.level, 3);
    EXPECT_EQ(key.cellColumns, 4);
    EXPECT_EQ(key.cellRows, 2);
    EXPECT_TRUE(key.cellMode);
    EXPECT_TRUE(key.premultiplied);
    // Default parameters must give the plain key: level 0, no cells, not premultiplied.
    EXPECT_FALSE(tileViewKeyFromParams(defaultImageDrawParams).cellMode);
    EXPECT_FALSE(tileViewKeyFromParams(defaultImageDrawParams).premultiplied);
    EXPECT_EQ(tileViewKeyFromParams(defaultImageDrawParams).level, 0);
}

// Pictures.

TEST_F(Pictures, DrawParamsGoToTheTiledView) {
    Ref<ImageHandle> picture = pictureOf(32, 32);
    const struct {
        float opacity;
        uint8_t smooth, feathered;
        float lodBias;
        int32_t alpha;
    } cases[] = {{0.5f, 1, 1, -0.5f, 128}, {1, 0, 0, 0, 255}, {1.5f, 1, 0, 1, 255}, {-1, 0, 1, 0, 0}};
    // The alphas show rounding and clamping at once: 0.5 gives 128, 1.5 gives 255 and -1 gives 0.
    for (const auto& c : cases) {
        ImageDrawParams params;
        params.opacity = c.opacity;
        params.smooth = c.smooth;
        params.feathered = c.feathered;
        params.lodBias = c.lodBias;
        TiledImageView* tiles = view->tileViews->lookupOrCreate(picture.get(), tileViewKeyFromParams(params));
        // The lookup may return the view from the turn before, with the flag already set. Cleared
        // here, it can be true below only if the parameters were applied.
        tiles->mipmapped = false;
        applyDrawParamsToTileView(tiles, params);
        EXPECT_EQ(tiles->opacity, c.alpha);
        EXPECT_EQ(tiles->pointSampling, c.smooth == 0);
        EXPECT_TRUE(tiles->mipmapped);
        EXPECT_EQ(tiles->lodBias, c.lodBias);
        EXPECT_EQ(tiles->feathered, c.feathered != 0);
    }
}

TEST_F(Pictures, ATexturePictureIsDrawnAtHalfOpacityWithAlpha127) {
    Ref<ImageHandle> picture = texturePictureOf(40, 20);
    ImageDrawParams params;
    // Half opacity tells the two conversions apart: 127 when the fraction is dropped, 128 when it
    // is rounded.
    params.opacity = 0.5f;
    params.smooth = 0;
    const size_t before = draws().size();
    EXPECT_TRUE(view->drawImage(picture.get(), {10, 5, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, params));
    ASSERT_EQ(draws().size(), before + 1);
    const d3d9::DrawRecord& draw = draws().back();
    // Stage 0 holds the picture's own texture, which shows that the draw went past the tiled
    // views.
    EXPECT_EQ(draw.textures[0], d3d9Serial(texture->currentDeviceTexture()->texture));
    EXPECT_EQ(programOf(draw), -1);
    // The sampling choice is stored on the texture, not in the draw, so it outlasts this call.
    EXPECT_TRUE(texture->nearestSampling);
    const std::vector<Drawn> vertices = verticesOf(draw);
    ASSERT_EQ(vertices.size(), 6u);
    for (const Drawn& v : vertices) EXPECT_EQ(v.colour, makeColor(255, 255, 255, 127));
    // The whole picture when the source is empty.
    expectRect(boundsOf(vertices), {10, 5, 50, 25});

    // A smooth draw of the same texture has to reset the flag that the draw before left set.
    params.smooth = 1;
    view->drawImage(picture.get(), {10, 5, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, params);
    EXPECT_FALSE(texture->nearestSampling);
}

TEST_F(Pictures, TextureScaleDividesSourceAndAnchorAndMultipliesTheAxes) {
    Ref<ImageHandle> picture = texturePictureOf(64, 64);
    // The scales differ from each other, so exchanging the two axes would give another rectangle.
    view->textureScaleX = 2;
    view->textureScaleY = 4;
    ImageDrawParams params;
    params.sourceRect = {8, 8, 40, 24};
    view->drawImage(picture.get(), {100, 50, 0}, {8, 8}, {1, 0, 0}, {0, 1, 0}, params);
    // The right edge is 100 + (20 - 4) * 2 = 132 and the bottom edge 50 + (6 - 2) * 4 = 66.
    const std::vector<Drawn> vertices = verticesOf(draws().back());
    // Source (4, 2, 20, 6) texture pixels, anchor (4, 2), axes (2, 0) and (0, 4): the same
    // picture pixels land where they would without a scale.
    expectRect(boundsOf(vertices), {100, 50, 132, 66});
    float minU = 1e9f, maxU = -1e9f;
    for (const Drawn& v : vertices) {
        minU = std::min(minU, v.uv.x);
        maxU = std::max(maxU, v.uv.x);
    }
    // Coordinates are fractions of the texture's allocated width, which is asked for because it
    // need not equal the picture's 64.
    EXPECT_NEAR(minU, 4.0 / texture->textureWidth(), 1e-6);
    EXPECT_NEAR(maxU, 20.0 / texture->textureWidth(), 1e-6);
}

TEST_F(Pictures, AFeatheredTexturePictureGetsItsRing) {
    Ref<ImageHandle> picture = texturePictureOf(40, 20);
    ImageDrawParams params;
    params.feathered = 1;
    view->drawImage(picture.get(), {10, 10, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, params);
    const std::vector<Drawn> vertices = verticesOf(draws().back());
    // Nine cells of two triangles, the ring one pixel outside and transparent.
    EXPECT_EQ(vertices.size(), 54u);
    const RectF bounds = boundsOf(vertices);
    // The picture itself spans 10 to 50, so vertices beyond both ends belong to the ring.
    EXPECT_LT(bounds.left, 10);
    EXPECT_GT(bounds.right, 50);
    // The top byte is alpha. The shift binds tighter than the comparison, so this tests alpha for
    // zero.
    EXPECT_TRUE(std::any_of(vertices.begin(), vertices.end(), [](const Drawn& v) { return v.colour >> 24 == 0; }));
}

TEST_F(Pictures, AuxiliaryModesBindTheirTexturesAndConstantAndUnbindThemAfter) {
    // Two separate textures, so that exchanged stages would be noticed.
    Ref<test::FilledTexture> mask1 = test::FilledTexture::create(context.get(), {8, 8}, 0x80FFFFFF, false);
    Ref<test::FilledTexture> mask2 = test::FilledTexture::create(context.get(), {8, 8}, 0x40FFFFFF, false);
    for (const bool premultiplied : {false, true})
        for (const uint8_t mode : {uint8_t{1}, uint8_t{2}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " premultiplied " << premultiplied);
            Ref<ImageHandle> picture = texturePictureOf(16, 16, premultiplied);
            ImageDrawParams params;
            params.auxMode = mode;
            params.auxConstant = 0.75f;
            params.auxTexture1 = mask1.get();
            params.auxTexture2 = mask2.get();
            view->drawImage(picture.get(), {}, {}, {1, 0, 0}, {0, 1, 0}, params);
            const d3d9::DrawRecord& draw = draws().back();
            // Compared by code, since an index cannot be recovered from a record when two programs
            // have equal code.
            EXPECT_TRUE(runs(draw, imageProgramIndex(mode, premultiplied)));
            EXPECT_EQ(draw.textures[1], d3d9Serial(mask1->currentDeviceTexture()->texture));
            EXPECT_EQ(draw.textures[2], d3d9Serial(mask2->currentDeviceTexture()->texture));
            // The auxiliary constant goes to the first component of c0.
            EXPECT_EQ(constant(draw, 0, 0), 0.75f);
        }
    // The next plain draw sees neither the masks nor a program.
    Ref<ImageHandle> plain = texturePictureOf(16, 16);
    // Stage textures and the program are device state that lasts from draw to draw. If the
    // auxiliary path left them bound, this plain draw would record them.
    view->drawImage(plain.get(), {}, {}, {1, 0, 0}, {0, 1, 0}, defaultImageDrawParams);
    EXPECT_EQ(draws().back().textures[1], 0u);
    EXPECT_EQ(draws().back().textures[2], 0u);
    EXPECT_EQ(programOf(draws().back()), -1);
}

// Either flag is enough: the texture can be marked premultiplied, or the caller can say so for
// this draw. With neither, no program runs.
TEST_F(Pictures, PremultipliedSourceOrTexturePicksProgram5) {
    const struct {
        bool premultipliedTexture;
        uint8_t premultipliedSource;
        int32_t program;
    } cases[] = {
        {false, 0, -1}, {true, 0, pixelProgram::premultipliedTexture}, {false, 1, pixelProgram::premultipliedTexture}};
    for (const auto& c : cases) {
        Ref<ImageHandle> picture = texturePictureOf(16, 16, c.premultipliedTexture);
        ImageDrawParams params;
        params.premultipliedSource = c.premultipliedSource;
        view->drawImage(picture.get(), {}, {}, {1, 0, 0}, {0, 1, 0}, params);
        EXPECT_EQ(programOf(draws().back()), c.program) << c.premultipliedTexture << int(c.premultipliedSource);
    }
}

TEST_F(Pictures, LevelTwoDividesAnchorAndSourceByFourAndMultipliesTheAxesByFour) {
    Ref<ImageHandle> picture = pictureOf(64, 64);
    ImageDrawParams params;
    // Level 2 means sides divided by 2 * 2 = 4. Anchor and source shrink by that factor and the
    // axes grow by it, so the picture stays in place.
    params.level = 2;
    params.sourceRect = {8, 8, 40, 24};
    const size_t before = draws().size();
    view->drawImage(picture.get(), {100, 50, 0}, {8, 8}, {1, 0, 0}, {0, 1, 0}, params);
    // The number of draws depends on the tiles, so the test asks for at least one and measures
    // them together.
    ASSERT_GT(draws().size(), before);
    // The same parameters give the same key, so this finds the view that drawImage has just used.
    TiledImageView* tiles = view->tileViews->lookupOrCreate(picture.get(), tileViewKeyFromParams(params));
    // The level's picture is a quarter of the picture's sides.
    ASSERT_TRUE(tiles->source());
    EXPECT_EQ(tiles->source()->width(), 16);
    // Source (2, 2, 10, 6) level pixels around anchor (2, 2), four scene units each.
    expectRect(boundsOf(verticesSince(before)), {100, 50, 132, 66});
}

TEST_F(Pictures, TheTiledPathTakesTintOpacityAndTheViewsOwnSource) {
    Ref<ImageHandle> picture = pictureOf(48, 24);
    ImageDrawParams params;
    params.opacity = 0.5f;
    // The three tint bytes differ, so a swapped channel would be seen.
    params.tinted = 1;
    params.tintRed = 200;
    params.tintGreen = 100;
    params.tintBlue = 50;
    params.tileValue = 7;
    const size_t before = draws().size();
    view->drawImage(picture.get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, params);
    TiledImageView* tiles = view->tileViews->lookupOrCreate(picture.get(), tileViewKeyFromParams(params));
    EXPECT_TRUE(tiles->tinted);
    EXPECT_EQ(tiles->tintRed, 200);
    EXPECT_EQ(tiles->tintGreen, 100);
    EXPECT_EQ(tiles->tintBlue, 50);
    EXPECT_EQ(tiles->tileValue, 7);
    // The tiled path rounds the opacity to 128, where a picture with its own texture is drawn with
    // 127.
    EXPECT_EQ(tiles->opacity, 128);
    expectRect(boundsOf(verticesSince(before)), {0, 0, 48, 24});

    // An auxiliary mode tints too.
    params.tinted = 0;
    // The tint flag is off now, so the auxiliary mode alone has to ask for tinting.
    params.auxMode = 1;
    view->drawImage(picture.get(), {0, 0, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, params);
    EXPECT_TRUE(tiles->tinted);
}

TEST_F(Pictures, RefreshImageFillsTheCachedViewsTiles) {
    Ref<ImageHandle> picture = pictureOf(40, 30);
    // Refreshing prepares the tiles ahead of a draw; the lookup below must find that same view
    // with its tiles in place.
    view->refreshImage(picture.get(), defaultImageDrawParams);
    TiledImageView* tiles =
        view->tileViews->lookupOrCreate(picture.get(), tileViewKeyFromParams(defaultImageDrawParams));
    EXPECT_TRUE(tiles->mipmapped);
    EXPECT_FALSE(tiles->tiles().empty());
    // No picture is a permitted argument: the call has to return without touching a view.
    view->refreshImage(nullptr, defaultImageDrawParams);
}

TEST_F(Pictures, PicturesJoinTheDirtyRectangleWhileAnEffectRuns) {
    Ref<ImageHandle> picture = texturePictureOf(40, 20);
    // Set by hand in place of a running effect; drawing adds to the dirty rectangle while it is
    // not zero.
    view->effectBusy = 1;
    view->resetDirtyRect();
    view->drawImage(picture.get(), {30, 40, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, defaultImageDrawParams);
    view->effectBusy = 0;
    // A 40 x 20 picture at (30, 40) reaches to (70, 60).
    EXPECT_EQ(view->dirty.left, 30);
    EXPECT_EQ(view->dirty.top, 40);
    EXPECT_EQ(view->dirty.right, 70);
    EXPECT_EQ(view->dirty.bottom, 60);

    // A video frame's quad joins it too; outside an effect nothing does.
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, false);
    // The rectangle is not reset in between, so the quad (4, 2, 20, 10) widens it to (4, 2, 70,
    // 60).
    view->effectBusy = 1;
    drawSurfaceAtOrigin(surface.get(), surfaceParams({4, 2, 20, 10}));
    view->effectBusy = 0;
    // This picture would push the right side to 190 and the bottom to 120. The values below show
    // that it was left out.
    view->drawImage(picture.get(), {150, 100, 0}, {0, 0}, {1, 0, 0}, {0, 1, 0}, defaultImageDrawParams);
    EXPECT_EQ(view->dirty.left, 4);
    EXPECT_EQ(view->dirty.top, 2);
    EXPECT_EQ(view->dirty.right, 70);
    EXPECT_EQ(view->dirty.bottom, 60);
}

// Video.

TEST_F(Pictures, PlanarSurfacesRunTheYuvProgramOfTheirModeAndMask) {
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, false);
    ASSERT_TRUE(surface->plane(PlaneKind::y));
    Ref<test::FilledTexture> mask1 = test::FilledTexture::create(context.get(), {8, 8}, 0x80FFFFFF, false);
    Ref<test::FilledTexture> mask2 = test::FilledTexture::create(context.get(), {8, 8}, 0x40FFFFFF, false);
    // Runs the six combinations on one surface, so constants or textures left from one turn would
    // meet the next.
    for (const bool masked : {false, true})
        for (const uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " masked " << masked);
            SurfaceDrawParams params = surfaceParams();
            params.yuvMode = mode;
            params.maskFlag = masked;
            params.c3Value = 2;
            params.c4Value = {0.5f, 0.25f};
            params.auxConstant = 0.125f;
            params.auxTexture1 = mask1.get();
            params.auxTexture2 = mask2.get();
            const size_t before = draws().size();
            drawSurfaceAtOrigin(surface.get(), params);
            ASSERT_EQ(draws().size(), before + 1);
            const d3d9::DrawRecord& draw = draws().back();
            EXPECT_EQ(programOf(draw), surfaceProgramIndex(mode, masked));
            // The numeric value of a plane kind is also its stage: the programs rely on y, u and v
            // standing in that order.
            for (const PlaneKind kind : {PlaneKind::y, PlaneKind::u, PlaneKind::v})
                EXPECT_EQ(draw.textures[static_cast<size_t>(kind)],
                          d3d9Serial(surface->plane(kind)->currentDeviceTexture()->texture));
            // The height is that of the luma texture, which may be larger than the 16 rows of the
            // frame. Its reciprocal is the step of one row in texture coordinates.
            const auto height = static_cast<float>(surface->plane(PlaneKind::y)->textureHeight());
            EXPECT_EQ(constantOf(draw, 0)[0], 0.125f);
            EXPECT_EQ(constantOf(draw, 1), (std::vector<float>{height, 1 / height, 0, 0}));
            // Mode 0 runs a program without the field constant, so c2 is checked for the other
            // modes.
            if (mode != 0) {
                const Vec2 field = yuvFieldConstant(mode);
                EXPECT_EQ(constantOf(draw, 2)[0], field.x);
                EXPECT_EQ(constantOf(draw, 2)[1], field.y);
            }
            if (masked) {
                // c3 holds the value 2 and its reciprocal 0.5.
                EXPECT_EQ(constantOf(draw, 3), (std::vector<float>{2, 0.5f, 0, 0}));
                EXPECT_EQ(constantOf(draw, 4), (std::vector<float>{0.5f, 0.25f, 0, 0}));
            }
            // The planes take stages 0 to 2, so the auxiliary textures follow at 3 and 4, where
            // pictures have them at 1 and 2. They are bound without a mask too.
            EXPECT_EQ(draw.textures[3], d3d9Serial(mask1->currentDeviceTexture()->texture));
            EXPECT_EQ(draw.textures[4], d3d9Serial(mask2->currentDeviceTexture()->texture));
        }
}

TEST_F(Pictures, PlanarSurfacesWithoutAuxiliaryTexturesLeaveThoseStagesUnbound) {
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, false);
    // The auxiliary textures keep their defaults here, so stages 3 and 4 must be empty in the
    // record.
    SurfaceDrawParams params = surfaceParams();
    params.opacity = 0.5f;
    params.yuvMode = 1;
    drawSurfaceAtOrigin(surface.get(), params);
    const d3d9::DrawRecord& draw = draws().back();
    EXPECT_EQ(programOf(draw), pixelProgram::yuvField);
    // Mode 1 is the field program with both components of c2 at zero.
    EXPECT_EQ(constantOf(draw, 2)[0], 0);
    EXPECT_EQ(constantOf(draw, 2)[1], 0);
    EXPECT_EQ(draw.textures[3], 0u);
    EXPECT_EQ(draw.textures[4], 0u);
    const std::vector<Drawn> vertices = verticesOf(draw);
    ASSERT_EQ(vertices.size(), 6u);
    // Video drops the fraction of 127.5 just as a picture with its own texture does.
    for (const Drawn& v : vertices) EXPECT_EQ(v.colour, makeColor(255, 255, 255, 127));
    // The program is popped: the next draw runs none.
    Ref<ImageHandle> picture = texturePictureOf(8, 8);
    view->drawImage(picture.get(), {}, {}, {1, 0, 0}, {0, 1, 0}, defaultImageDrawParams);
    EXPECT_EQ(programOf(draws().back()), -1);
}

TEST_F(Pictures, ChromaIsSampledOverHalfTheSourceRectangle) {
    Ref<VideoFrameSurface> surface = surfaceOf(64, 32, false);
    // The luma source ends at x = 40, so the chroma source must end at x = 20 of its own plane,
    // which has half the size.
    drawSurfaceAtOrigin(surface.get(), surfaceParams({8, 4, 40, 20}));
    const d3d9::DrawRecord& draw = draws().back();
    const auto stride = static_cast<size_t>(draw.state.streamStride);
    // The chroma planes share the second coordinate set.
    ASSERT_GE(stride, sizeof(Vec3) + 4 + 2 * sizeof(Vec2));
    GpuTexture* luma = surface->plane(PlaneKind::y);
    GpuTexture* chroma = surface->plane(PlaneKind::u);
    float lumaRight = 0, chromaRight = 0;
    for (size_t i = 0; i < draw.primitiveCount * 3; ++i) {
        Vec2 uv[2];
        // Reads both coordinate sets at once, as they lie next to each other after position and
        // colour.
        std::memcpy(uv, draw.vertices.data() + i * stride + sizeof(Vec3) + 4, sizeof uv);
        lumaRight = std::max(lumaRight, uv[0].x);
        chromaRight = std::max(chromaRight, uv[1].x);
    }
    EXPECT_NEAR(lumaRight, 40.0 / luma->textureWidth(), 1e-6);
    EXPECT_NEAR(chromaRight, 20.0 / chroma->textureWidth(), 1e-6);
    // Halving concerns the chroma coordinates alone; the quad keeps the full size of the source.
    expectRect(boundsOf(verticesOf(draw)), {8, 4, 40, 20});
}

TEST_F(Pictures, FeatheredSurfacesFadeOnAllFourEdges) {
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, false);
    SurfaceDrawParams params = surfaceParams();
    // Nine cells of six vertices make the 54 expected here, the same ring that pictures get.
    params.feathered = 1;
    drawSurfaceAtOrigin(surface.get(), params);
    EXPECT_EQ(verticesOf(draws().back()).size(), 54u);
}

TEST_F(Pictures, ThirtyTwoBitSurfacesRunTheAuxiliaryProgramsOnlyWithAMode) {
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, true);
    ASSERT_TRUE(surface->plane(PlaneKind::bgra32));
    Ref<test::FilledTexture> mask = test::FilledTexture::create(context.get(), {8, 8}, 0x80FFFFFF, false);
    // The mask is set in the three cases, yet mode 0 must neither run a program nor bind it.
    const struct {
        uint8_t auxMode;
        int32_t program;
    } cases[] = {{0, -1}, {1, pixelProgram::auxiliaryMode1}, {2, pixelProgram::auxiliaryMode2}};
    for (const auto& c : cases) {
        SurfaceDrawParams params = surfaceParams();
        params.auxMode = c.auxMode;
        params.auxTexture1 = mask.get();
        const size_t before = draws().size();
        drawSurfaceAtOrigin(surface.get(), params);
        ASSERT_EQ(draws().size(), before + 1);
        const d3d9::DrawRecord& draw = draws().back();
        EXPECT_TRUE(runs(draw, c.program)) << int(c.auxMode);
        EXPECT_EQ(draw.textures[0], d3d9Serial(surface->plane(PlaneKind::bgra32)->currentDeviceTexture()->texture));
        EXPECT_EQ(draw.textures[1], c.auxMode ? d3d9Serial(mask->currentDeviceTexture()->texture) : 0u);
        // The second auxiliary texture is not set, so its stage stays empty in the modes as well.
        EXPECT_EQ(draw.textures[2], 0u);
    }
    // Feathering does not depend on an auxiliary mode, so it is tried without one.
    SurfaceDrawParams feathered = surfaceParams();
    feathered.feathered = 1;
    drawSurfaceAtOrigin(surface.get(), feathered);
    EXPECT_EQ(verticesOf(draws().back()).size(), 54u);
}

TEST_F(Pictures, WithoutPixelShadersGreySurfacesAreDrawnPlainlyAndColourOnesNotAtAll) {
    restartWithoutPixelShaders();
    // The planes are chosen when the surface is created, so both are made after the restart.
    Ref<VideoFrameSurface> grey = surfaceOf(32, 16, false);
    Ref<VideoFrameSurface> colour = surfaceOf(32, 16, true);
    ASSERT_TRUE(grey->plane(PlaneKind::grey565));
    ASSERT_TRUE(colour->plane(PlaneKind::bgra32));
    SurfaceDrawParams params = surfaceParams();
    // Feathering and a field mode are requested on purpose: the plain path has to ignore both.
    params.feathered = 1;
    params.yuvMode = 2;
    size_t before = draws().size();
    drawSurfaceAtOrigin(grey.get(), params);
    ASSERT_EQ(draws().size(), before + 1);
    EXPECT_EQ(programOf(draws().back()), -1);
    // Never feathered.
    EXPECT_EQ(verticesOf(draws().back()).size(), 6u);
    EXPECT_EQ(draws().back().textures[0], d3d9Serial(grey->plane(PlaneKind::grey565)->currentDeviceTexture()->texture));

    before = draws().size();
    drawSurfaceAtOrigin(colour.get(), params);
    // A 32-bit surface is skipped altogether on this device and leaves no draw behind.
    EXPECT_EQ(draws().size(), before);
}

TEST_F(Pictures, BrokenSurfaceContractsAssert) {
    Ref<VideoFrameSurface> surface = surfaceOf(32, 16, false);
    // Held by a plain pointer, so the test gives it back itself with free after the check.
    OtherSurface* other = new OtherSurface;
    EXPECT_ASSERTION(drawSurfaceAtOrigin(other, surfaceParams()), "not a video frame surface");
    other->free();
    // Left and right are both 4, so the source has no width although its height is 6.
    EXPECT_ASSERTION(drawSurfaceAtOrigin(surface.get(), surfaceParams({4, 4, 4, 10})), "empty source");
    SurfaceDrawParams params = surfaceParams();
    // The mode is checked on the drawing path too, not just in the table function.
    params.yuvMode = 3;
    EXPECT_ASSERTION(drawSurfaceAtOrigin(surface.get(), params), "yuv mode 3");
}

TEST_F(Pictures, SurfacesStayListedUntilTheyGoAndAreDetachedWithTheView) {
    Ref<VideoFrameSurface> first = surfaceOf(32, 16, false);
    Ref<VideoFrameSurface> second = surfaceOf(32, 16, false);
    // The view lists its surfaces in the order they were created.
    EXPECT_EQ(view->surfaces, (std::vector<VideoFrameSurface*>{first.get(), second.get()}));
    first.reset();
    // The list holds plain pointers and keeps no surface alive, so a surface has to leave it on
    // its way out.
    EXPECT_EQ(view->surfaces, (std::vector<VideoFrameSurface*>{second.get()}));
    // The view goes first while a surface is still held from outside, the order in which a stale
    // link back would matter.
    view.reset();
    // Detached: its planes are gone, and going later tells nobody.
    EXPECT_EQ(second->plane(PlaneKind::y), nullptr);
    // Had the surface kept its link, its end would reach into a view that no longer exists.
    second.reset();
}

// Cross-fades.

TEST_F(Pictures, ACrossFadeBlendsTheFirstItemsTextureIntoTheSecondsByTheRoundedFactor) {
    Ref<test::TestItem> first = test::makeItem(0);
    Ref<test::TestItem> second = test::makeItem(0);
    // Factor 0.5 is 127.5 in byte terms and rounds to the even 128, the alpha that the vertices
    // carry.
    const size_t clearsBefore = crossFade(first.get(), second.get(), nullptr, 0.5);
    EXPECT_EQ(first->draws, 1);
    EXPECT_EQ(second->draws, 1);
    const d3d9::DrawRecord& draw = draws().back();
    EXPECT_EQ(programOf(draw), pixelProgram::crossFade);
    for (const Drawn& v : verticesOf(draw)) EXPECT_EQ(v.colour >> 24, 128u);
    // Stage 0 the first item's texture, cleared opaque; stage 1 the second's, cleared transparent.
    ASSERT_GE(device().clears.size(), clearsBefore + 2);
    // The second item's texture is prepared first, so its transparent clear comes earlier in the
    // log than the first item's opaque one.
    const d3d9::ClearRecord& secondClear = device().clears[clearsBefore];
    const d3d9::ClearRecord& firstClear = device().clears.back();
    EXPECT_EQ(secondClear.color, static_cast<D3DCOLOR>(contentClearColor));
    EXPECT_EQ(firstClear.color, static_cast<D3DCOLOR>(backdropClearColor));
    EXPECT_NE(draw.textures[0], 0u);
    EXPECT_NE(draw.textures[1], 0u);
    // Equal numbers would mean that one item was drawn over the other before the mix.
    EXPECT_NE(draw.textures[0], draw.textures[1]);
    // Both textures went back to the pool, and the blend mode is normal again.
    EXPECT_EQ(view->fullPool->freeCount(), 2u);
    EXPECT_EQ(context->target()->blendMode, blendNormal);
}

TEST_F(Pictures, APatternOf100PixelsIsTiledInThreeColumnsOverA256WideTexture) {
    // The viewport of 200 x 150 gives pooled textures of 256 x 256.
    Ref<ImageHandle> pattern = texturePictureOf(100, 100);
    // The items draw no pictures, so the pattern's texture can be told from the others by its
    // number.
    Ref<test::TestItem> first = test::makeItem(0);
    Ref<test::TestItem> second = test::makeItem(0);
    const size_t before = draws().size();
    crossFade(first.get(), second.get(), pattern.get(), 1);
    ASSERT_EQ(view->fullPool->size().width, 256);
    // Sets fold equal positions together: three left edges and three top edges stand for the nine
    // tiles.
    std::set<float> columns, rows;
    size_t patternDraws = 0;
    const uint64_t patternTexture = d3d9Serial(texture->currentDeviceTexture()->texture);
    for (size_t i = before; i < draws().size(); ++i) {
        // Passes over the draws with another texture in stage 0, such as the final mix.
        if (draws()[i].textures[0] != patternTexture) continue;
        ++patternDraws;
        const RectF bounds = boundsOf(verticesOf(draws()[i]));
        columns.insert(bounds.left);
        rows.insert(bounds.top);
    }
    // Tiles start at 0, 100 and 200. Two would end at 200 and leave 56 pixels bare, so a third one
    // runs past the edge to 300.
    EXPECT_EQ(columns, (std::set<float>{0, 100, 200}));
    EXPECT_EQ(rows, (std::set<float>{0, 100, 200}));
    EXPECT_EQ(patternDraws, 9u);
    // The last draw is the mix, and factor 1 gives it full alpha.
    EXPECT_EQ(verticesOf(draws().back())[0].colour >> 24, 255u);
}

TEST_F(Pictures, WithoutPixelShadersACrossFadeDrawsNothing) {
    restartWithoutPixelShaders();
    Ref<test::TestItem> first = test::makeItem(0);
    Ref<test::TestItem> second = test::makeItem(0);
    const size_t before = draws().size();
    // The mix needs a program, so the call must give up before it draws either item, as the
    // counters show.
    crossFade(first.get(), second.get(), nullptr, 0.5);
    EXPECT_EQ(draws().size(), before);
    EXPECT_EQ(first->draws, 0);
    EXPECT_EQ(second->draws, 0);
}

} // namespace
} // namespace zt
