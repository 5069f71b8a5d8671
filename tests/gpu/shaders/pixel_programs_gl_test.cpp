// The built-in pixel programs on the GL substitute (Mesa's software rasteriser), each against a
// reference computed on the CPU, within 2 of 255 per channel. Quads cover the whole target with
// both coordinate sets running over whole textures; sampling is linear and clamped, as the draw
// call and the shader-pass binding set it, and blending is off, so the target holds the
// program's answer.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "gpu/gpu_constants.h"
#include "gpu/shaders/pixel_programs.h"
#include "tests/host/d3d9/gl/gl_scene.h"

namespace zt {
namespace {

using namespace host;
using host::test::colorOf;
using host::test::Rgba;
using host::test::rgbaOf;

// Position, diffuse colour, two coordinate sets: the render context's batch vertex.
struct ProgramVertex {
    // The members must stay in this order because the vertex format fixes it: position, diffuse,
    // then the coordinate sets, 32 bytes in all.
    float x, y, z;
    D3DCOLOR diffuse;
    float u0, v0, u1, v1;
};
// Without explicit size flags each of the two coordinate sets has two floats, as in ProgramVertex.
constexpr DWORD programFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

using Texels = std::function<D3DCOLOR(UINT x, UINT y)>;

// Opaque, with the value in all three colour channels. It must lie in 0..255, since a larger one
// would spill into the neighbouring channel.
D3DCOLOR grey(int value) {
    const auto v = static_cast<D3DCOLOR>(value);
    return 0xFF000000u | v << 16 | v << 8 | v;
}

class PixelPrograms : public host::test::GlScene {
protected:
    // The GL scene is taken down first, then a null backend is installed so that tests running
    // later do not get the GL one.
    void TearDown() override {
        host::test::GlScene::TearDown();
        setD3D9Backend(std::make_shared<d3d9::NullBackend>());
    }

    // A texture on a stage, sampled linearly and clamped.
    void bind(DWORD stage, D3DFORMAT format, UINT width, UINT height, const Texels& texels) {
        IDirect3DTexture9* t = filledTexture(format, width, height, [&](UINT x, UINT y, UINT) { return texels(x, y); });
        ASSERT_EQ(device->SetTexture(stage, t), D3D_OK);
        for (auto [state, value] :
             {std::pair{D3DSAMP_MINFILTER, DWORD{D3DTEXF_LINEAR}}, std::pair{D3DSAMP_MAGFILTER, DWORD{D3DTEXF_LINEAR}},
              std::pair{D3DSAMP_ADDRESSU, DWORD{D3DTADDRESS_CLAMP}},
              std::pair{D3DSAMP_ADDRESSV, DWORD{D3DTADDRESS_CLAMP}}})
            ASSERT_EQ(device->SetSamplerState(stage, state, value), D3D_OK);
    }
    // With all texels equal, filtering and coordinates cannot alter the sample, so the program's
    // arithmetic is tested alone.
    void bindFlat(DWORD stage, D3DCOLOR colour) {
        bind(stage, D3DFMT_A8R8G8B8, 4, 4, [=](UINT, UINT) { return colour; });
    }
    // Sets one whole register; components left out become 0 and do not keep an earlier value.
    void constant(UINT reg, float x, float y = 0, float z = 0, float w = 0) {
        const float values[] = {x, y, z, w};
        ASSERT_EQ(device->SetPixelShaderConstantF(reg, values, 1), D3D_OK);
    }

    // Runs a built-in program over a width x height target cleared to transparent black.
    std::vector<D3DCOLOR> run(int32_t program, UINT width, UINT height, D3DCOLOR diffuse = 0xFFFFFFFF) {
        // The states are reset before the shader is set, so a run depends only on the textures and
        // constants its caller has bound.
        plainStates();
        const Bytes& code = builtInShaderCode(program);
        EXPECT_FALSE(code.empty());
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(code.data(), static_cast<UINT>(code.size()), &shader), D3D_OK);
        // The function returns a value, so it cannot use ASSERT. An empty result ends the run
        // after the failure has been recorded.
        if (!shader) return {};
        keep(shader);
        EXPECT_EQ(device->SetPixelShader(shader), D3D_OK);
        IDirect3DSurface9* out = target(width, height, 0);
        // The corners span -1..1 with y pointing up while v grows downwards. Giving y = 1 the
        // coordinate v = 0 puts texture row 0 on output row 0.
        const std::vector<ProgramVertex> quad{{-1, 1, 0, diffuse, 0, 0, 0, 0},
                                              {1, 1, 0, diffuse, 1, 0, 1, 0},
                                              {-1, -1, 0, diffuse, 0, 1, 0, 1},
                                              {1, -1, 0, diffuse, 1, 1, 1, 1}};
        EXPECT_EQ(drawVertices(quad, programFvf), D3D_OK);
        return read(out);
    }
};

bool near(D3DCOLOR got, D3DCOLOR want) {
    return host::test::near(got, want, 2);
}

// Alpha is mixed like the colours. A t of 0 gives a and a t of 1 gives b.
Rgba mixed(const Rgba& a, const Rgba& b, float t) {
    return {a.a + (b.a - a.a) * t, a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgba scaled(const Rgba& c, float s) {
    return {c.a * s, c.r * s, c.g * s, c.b * s};
}
Rgba times(const Rgba& c, const Rgba& d) {
    return {c.a * d.a, c.r * d.r, c.g * d.g, c.b * d.b};
}
// Colour is multiplied by alpha and alpha itself stays, so red 1 at alpha 0.5 becomes red 0.5 at
// alpha 0.5.
Rgba premultipliedOf(const Rgba& c) {
    return {c.a, c.r * c.a, c.g * c.a, c.b * c.a};
}

// The blur pass's weight on the texel d steps from the centre, one texel per step.
double blurWeight(int d, double w) {
    // The kernel is symmetric, so only the distance matters.
    d = std::abs(d);
    // The centre keeps the share 1 - w that is not blurred, plus its own kernel weight scaled by
    // w. At w = 0 that is 1, and the pass copies its input.
    if (d == 0) return 1 - w + w * blurKernel[3];
    // Each tap is one linear sample between two texels and splits its weight by the fraction. A
    // tap at 1.4, for example, would give 0.6 of its weight to texel 1 and 0.4 to texel 2.
    // Returning at the first match relies on no two taps sharing a texel.
    for (int pair = 0; pair < 3; ++pair) {
        const double offset = blurTapOffsets[pair];
        const int nearTexel = static_cast<int>(std::floor(offset));
        const double far = offset - nearTexel;
        if (d == nearTexel) return w * blurKernel[pair] * (1 - far);
        if (d == nearTexel + 1) return w * blurKernel[pair] * far;
    }
    return 0;
}

TEST_F(PixelPrograms, BlurPassesSpreadOneBrightTexelWithinSevenStepsKeepingItsSum) {
    // The bright texel sits far enough inside that seven steps either way, 9 to 23, stay on the
    // texture, so clamping at the border plays no part.
    constexpr UINT side = 32;
    constexpr int centre = 16;
    for (const int32_t program : {pixelProgram::blurHorizontal, pixelProgram::blurVertical})
        for (const float w : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(::testing::Message() << "program " << program << " w " << w);
            // With a single white texel on transparent black, each output pixel shows directly the
            // weight the pass gives a texel at that distance.
            bind(0, D3DFMT_A8R8G8B8, side, side,
                 [](UINT x, UINT y) { return x == centre && y == centre ? 0xFFFFFFFFu : 0u; });
            // The three pair weights are scaled by w and the centre takes up the rest, so the
            // total does not depend on w. At w = 0 the register is (0, 0, 0, 1).
            constant(0, w * blurKernel[0], w * blurKernel[1], w * blurKernel[2], 1 - w + w * blurKernel[3]);
            // One texel expressed in texture coordinates: 1 / 32.
            constant(1, 1.0f / side);
            const std::vector<D3DCOLOR> got = run(program, side, side);
            ASSERT_EQ(got.size(), side * side);
            int sum = 0;
            for (int y = 0; y < static_cast<int>(side); ++y)
                for (int x = 0; x < static_cast<int>(side); ++x) {
                    // Each pass blurs along one axis only, so pixels off the bright texel's row or
                    // column must stay at 0.
                    const bool onAxis = program == pixelProgram::blurHorizontal ? y == centre : x == centre;
                    const int d = program == pixelProgram::blurHorizontal ? x - centre : y - centre;
                    const double weight = onAxis ? blurWeight(d, w) : 0;
                    const D3DCOLOR c = got[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)];
                    // The source is white with full alpha, so one weight applies to all four
                    // channels and the byte is repeated in each.
                    const auto v = static_cast<D3DCOLOR>(std::lround(weight * 255));
                    EXPECT_PRED2(near, c, v << 24 | v << 16 | v << 8 | v) << x << "," << y;
                    // Stricter than the tolerance above: beyond the kernel's reach the pixel must
                    // be exactly 0, not merely close to it.
                    if (std::abs(d) > 7) {
                        EXPECT_EQ(c, 0u) << x << "," << y;
                    }
                    // One channel is enough for the sum, as all four were just compared with the
                    // same byte.
                    sum += static_cast<int>(c & 0xFF);
                }
            // Each of the 13 texels it reaches may round by a half.
            EXPECT_NEAR(sum, 255, 7);
        }
}

// Programs whose inputs are flat: every pixel equals the reference.
struct FlatCase {
    const char* what;
    int32_t program;
    // The index is the texture stage, so the order of the colours must match the order in which
    // the program samples.
    std::vector<D3DCOLOR> stages;
    std::array<float, 4> c0;
    D3DCOLOR diffuse;
    // Receives the stage colours and the diffuse colour as fractions and returns the unrounded
    // answer; colorOf() turns it into bytes.
    std::function<Rgba(const std::vector<Rgba>& stages, const Rgba& diffuse)> reference;
};

TEST_F(PixelPrograms, FlatProgramsMatchTheirReferences) {
    // The first colour is opaque and the other two have different partial alphas, so a program
    // that reads the wrong stage or ignores alpha gives a visibly different answer.
    const D3DCOLOR first = 0xFF20A0F0, second = 0x80402010, mask = 0x60FFFFFF;
    std::vector<FlatCase> cases;
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        // The lambda copies t because it is called only after this loop has ended.
        cases.push_back({"blur mix",
                         pixelProgram::blurMix,
                         {first, second},
                         {t, 0, 0, 0},
                         0xFFFFFFFF,
                         [t](const std::vector<Rgba>& s, const Rgba&) { return mixed(s[0], s[1], t); }});
        // The cross-fade takes its weight from the diffuse alpha. At 0.5 the byte is lround(127.5)
        // = 128, so the reference uses the alpha it is given rather than t.
        const D3DCOLOR alpha = static_cast<D3DCOLOR>(std::lround(t * 255)) << 24 | 0xFFFFFF;
        cases.push_back({"cross-fade",
                         pixelProgram::crossFade,
                         {first, second},
                         {},
                         alpha,
                         [](const std::vector<Rgba>& s, const Rgba& d) { return mixed(s[0], s[1], d.a); }});
    }
    // The two weights are independent and add up to more than 1. Red is 32 * 0.75 + 64 * 0.5 = 56.
    cases.push_back({"accumulation",
                     pixelProgram::accumulation,
                     {first, second},
                     {0.75f, 0.5f, 0, 0},
                     0xFFFFFFFF,
                     [](const std::vector<Rgba>& s, const Rgba&) {
                         const Rgba a = scaled(s[0], 0.75f), b = scaled(s[1], 0.5f);
                         return Rgba{a.a + b.a, a.r + b.r, a.g + b.g, a.b + b.b};
                     }});
    // Only the diffuse colour is premultiplied here; the texture is used as it is. Red is 64 *
    // (255 * 128 / 255) / 255, about 32.
    cases.push_back({"premultiplied texture",
                     pixelProgram::premultipliedTexture,
                     {second},
                     {},
                     0x80FF8040,
                     [](const std::vector<Rgba>& s, const Rgba& d) { return times(s[0], premultipliedOf(d)); }});
    // The dark diffuse colour would almost blacken the picture if the program used it, so an
    // unchanged texture proves it is ignored.
    cases.push_back({"copy", pixelProgram::copy, {second}, {}, 0x10101010, [](const std::vector<Rgba>& s, const Rgba&) {
                         return s[0];
                     }});
    cases.push_back({"layer filter at strength 0",
                     pixelProgram::layerFilter,
                     {second},
                     {0.25f, 0.25f, 0, 0},
                     0xFFFFFFFF,
                     [](const std::vector<Rgba>& s, const Rgba&) { return s[0]; }});
    // Both auxiliary modes multiply by auxTexture1's alpha; the premultiplied ones stay premultiplied.
    for (const bool premultiplied : {false, true})
        for (const int32_t program :
             premultiplied
                 ? std::array{pixelProgram::auxiliaryMode1Premultiplied, pixelProgram::auxiliaryMode2Premultiplied}
                 : std::array{pixelProgram::auxiliaryMode1, pixelProgram::auxiliaryMode2})
            cases.push_back({"auxiliary mode",
                             program,
                             {second, mask, first},
                             {},
                             0xC0FF8040,
                             [premultiplied](const std::vector<Rgba>& s, const Rgba& d) {
                                 // Premultiplied colour has to shrink along with its alpha, so the
                                 // mask scales all four channels.
                                 if (premultiplied) return times(scaled(s[0], s[1].a), premultipliedOf(d));
                                 // Straight colour keeps its channels, and the mask's alpha, 0x60
                                 // / 255 or about 0.38, scales the alpha only.
                                 return times(Rgba{s[0].a * s[1].a, s[0].r, s[0].g, s[0].b}, d);
                             }});
    for (const FlatCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " c0.x " << c.c0[0] << " diffuse " << std::hex << c.diffuse);
        std::vector<Rgba> inputs;
        for (std::size_t stage = 0; stage < c.stages.size(); ++stage) {
            bindFlat(static_cast<DWORD>(stage), c.stages[stage]);
            inputs.push_back(rgbaOf(c.stages[stage]));
        }
        // Constants stay on the device between runs, so each case writes its own, even when they
        // are all 0.
        constant(0, c.c0[0], c.c0[1], c.c0[2], c.c0[3]);
        constant(2, 0);
        const D3DCOLOR want = colorOf(c.reference(inputs, rgbaOf(c.diffuse)));
        for (D3DCOLOR got : run(c.program, 4, 4, c.diffuse)) EXPECT_PRED2(near, got, want) << std::hex << got;
        // Cases use one to three stages. Clearing all three keeps a texture of this case from
        // reaching the next one.
        for (DWORD stage = 0; stage < 3; ++stage) device->SetTexture(stage, nullptr);
    }
}

// Limited range, BT.709, as the YUV programs compute it.
D3DCOLOR yuvReference(int y, int u, int v, float alpha = 1, float diffuseAlpha = 1) {
    // Luma bytes 16..235 map to 0..1, and chroma bytes are centred on 128 with a span of 224. A Y
    // of 235 with both chromas at 128 gives white.
    const double luma = (y - 16) / 219.0, cb = (u - 128) / 224.0, cr = (v - 128) / 224.0;
    return colorOf({alpha * diffuseAlpha, static_cast<float>(luma + 1.5748 * cr),
                    static_cast<float>(luma - 0.1873 * cb - 0.4681 * cr), static_cast<float>(luma + 1.8556 * cb)});
}

struct Yuv {
    int y, u, v;
};

// The limited-range bytes of an RGB colour (0..1 channels), BT.709.
Yuv yuvOf(double r, double g, double b) {
    // The luma weights add up to 1, so greys get neutral chroma. The divisors are 2 * (1 - 0.0722)
    // and 2 * (1 - 0.2126), which keep chroma within 16..240. Pure red has luma 0.2126 and becomes
    // Y 63, U 102, V 240.
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {static_cast<int>(std::lround(16 + 219 * luma)),
            static_cast<int>(std::lround(128 + 224 * (b - luma) / 1.8556)),
            static_cast<int>(std::lround(128 + 224 * (r - luma) / 1.5748))};
}

class YuvPrograms : public PixelPrograms {
protected:
    // Y at 8 x 8, U and V at 4 x 4 on stages 0..2, and the constants of mode 0, 1 or 2.
    void planes(const std::function<int(UINT, UINT)>& y, const std::function<int(UINT, UINT)>& u,
                const std::function<int(UINT, UINT)>& v, int mode) {
        // The second parameter is the row, named r because y is already the luma function.
        bind(0, D3DFMT_L8, 8, 8, [&](UINT x, UINT r) { return grey(y(x, r)); });
        bind(1, D3DFMT_L8, 4, 4, [&](UINT x, UINT r) { return grey(u(x, r)); });
        bind(2, D3DFMT_L8, 4, 4, [&](UINT x, UINT r) { return grey(v(x, r)); });
        constant(0, 0);
        // The luma plane's height in rows and the size of one row in texture coordinates, both
        // tied to the 8 x 8 plane bound above.
        constant(1, 8, 1.0f / 8);
        // Modes 1 and 2 run the same program, and only this register tells them apart. Modes 0 and
        // 1 share its zero value but use different programs.
        if (mode == 2)
            constant(2, 1, yuvModeTwoConstant);
        else
            constant(2, 0, 0);
    }
    static int32_t programFor(int mode, bool masked) {
        if (masked) return mode == 0 ? pixelProgram::yuvMasked : pixelProgram::yuvFieldMasked;
        return mode == 0 ? pixelProgram::yuv : pixelProgram::yuvField;
    }
};

TEST_F(YuvPrograms, FlatColoursComeBackInEveryMode) {
    // Black, white and grey have neutral chroma; the primaries drive it to its limits, such as V
    // 240 for red and U 240 for blue.
    const double colours[][3] = {{0, 0, 0}, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int mode = 0; mode <= 2; ++mode)
        for (const auto& rgb : colours) {
            SCOPED_TRACE(::testing::Message()
                         << "mode " << mode << " rgb " << rgb[0] << " " << rgb[1] << " " << rgb[2]);
            const Yuv yuv = yuvOf(rgb[0], rgb[1], rgb[2]);
            planes([&](UINT, UINT) { return yuv.y; }, [&](UINT, UINT) { return yuv.u; },
                   [&](UINT, UINT) { return yuv.v; }, mode);
            // Computed from the rounded bytes, not from the RGB values, so the rounding does not
            // use up the tolerance allowed to the program.
            const D3DCOLOR want = yuvReference(yuv.y, yuv.u, yuv.v);
            // The round trip through the bytes stays close to the colour itself.
            EXPECT_TRUE(host::test::near(
                want, colorOf({1, static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])}),
                3))
                << std::hex << want;
            for (D3DCOLOR got : run(programFor(mode, false), 8, 8)) EXPECT_PRED2(near, got, want) << std::hex << got;
        }
}

TEST_F(YuvPrograms, FieldModesDoubleTheRowsOfOneField) {
    // Every luma row and every chroma row different; mode 0 shows each luma row in its place.
    const auto lumaRow = [](UINT, UINT r) { return 16 + 24 * static_cast<int>(r); };
    // The four chroma rows are 90, 115, 140 and 165.
    const auto chromaRow = [](UINT, UINT r) { return 90 + 25 * static_cast<int>(r); };
    // A byte of 128 is zero chroma and adds nothing to any channel.
    const auto flat = [](UINT, UINT) { return 128; };
    planes(lumaRow, flat, flat, 0);
    // The output has as many rows as the luma plane, so each sample falls on a texel centre and
    // linear filtering blends no neighbouring rows.
    std::vector<D3DCOLOR> got = run(pixelProgram::yuv, 8, 8);
    for (UINT r = 0; r < 8; ++r)
        EXPECT_PRED2(near, got[r * 8 + 3], yuvReference(lumaRow(0, r), 128, 128)) << "row " << r;
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        // Only U varies, so a wrong chroma row shows up without V being able to hide it.
        planes(lumaRow, chromaRow, flat, mode);
        got = run(pixelProgram::yuvField, 8, 8);
        const UINT field = mode == 2 ? 1 : 0;
        for (UINT r = 0; r < 8; ++r) {
            // Rows 2k and 2k + 1 show luma row 2k + field, and chroma row 2j + field of the chroma
            // pair j they fall in.
            const UINT luma = r / 2 * 2 + field;
            const UINT chroma = r / 4 * 2 + field;
            for (UINT x = 0; x < 8; ++x)
                EXPECT_PRED2(near, got[r * 8 + x], yuvReference(lumaRow(0, luma), chromaRow(0, chroma), 128))
                    << "row " << r << " column " << x;
        }
    }
}

TEST_F(YuvPrograms, MasksScaleTheAlpha) {
    const Yuv yuv = yuvOf(0.25, 0.5, 0.75);
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        planes([&](UINT, UINT) { return yuv.y; }, [&](UINT, UINT) { return yuv.u; }, [&](UINT, UINT) { return yuv.v; },
               mode);
        // The masks are read through their alpha, so white colour channels with partial alpha are
        // enough.
        bindFlat(3, 0x80FFFFFF);
        bindFlat(4, 0xC0FFFFFF);
        // c3 = (f, 1 / f), c4 = (scale, offset).
        constant(3, 1.5f, 1 / 1.5f);
        constant(4, 0.5f, 0.25f);
        // 128 / 255 * 1.5 is about 0.75. The limit of 1 applies to each mask on its own, before
        // they are multiplied.
        const float mask1 = std::min(1.0f, 128 / 255.0f * 1.5f);
        // 192 / 255 * 0.5 + 0.25 is about 0.63.
        const float mask2 = std::min(1.0f, 192 / 255.0f * 0.5f + 0.25f);
        // Only alpha is scaled: about 0.75 * 0.63 * 0.75 = 0.36, or 91 as a byte. The colour is
        // the same as without masks.
        const D3DCOLOR want = yuvReference(yuv.y, yuv.u, yuv.v, mask1 * mask2, 0xC0 / 255.0f);
        for (D3DCOLOR got : run(programFor(mode, true), 8, 8, 0xC0FFFFFF))
            EXPECT_PRED2(near, got, want) << std::hex << got;
        // planes() binds stages 0 to 2 only, so the masks have to be taken off here.
        device->SetTexture(3, nullptr);
        device->SetTexture(4, nullptr);
    }
}

TEST(PixelProgramTable, UnusedEntriesAreEmptyAndTheOthersNamed) {
    for (int32_t i = 0; i < pixelProgramCount; ++i) {
        // These are the indices for which PixelProgramSet holds no program either. Code and name
        // must be empty together, so an entry with only one of them fails.
        const bool unused = i == 11 || i == 17 || i == 18;
        EXPECT_EQ(builtInShaderCode(i).empty(), unused) << i;
        EXPECT_EQ(pixelProgramName(i).empty(), unused) << i;
    }
}

} // namespace
} // namespace zt
