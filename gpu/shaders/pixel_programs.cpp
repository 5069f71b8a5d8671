/*
 * Builds the table of pixel-shader code at module start and hands out its entries by index. Each
 * buffer joins the definitions of one variant to an embedded GLSL source. The two start functions
 * fill separate ranges split at secondTableStart, and the matching stop functions empty the same
 * ranges, so an entry reads as empty outside its module's run. Names come straight from the
 * constant source list and can be asked for at any time.
 */
#include "gpu/shaders/pixel_programs.h"

#include <array>

#include "foundation/core/assert.h"
#include "foundation/streams/resource_stream.h"
#include "gpu/gpu_constants.h"
#include "gpu/shaders/shader_cache.h"

namespace zt {

namespace {

// Where an entry's code comes from: one embedded source, behind the definitions that choose its
// variant. Programs that differ only in a variant share their source.
struct ProgramSource {
    const char16_t* name;
    const char16_t* resource;
    const char* definitions;
};

// The position is the index, so the order must match the pixelProgram constants: blurVertical is
// 2, the third row. The null row at 11 keeps copy at 12.
constexpr std::array<ProgramSource, pixelProgramCount> sources{{
    {u"layer_filter", u"layer_filter.glsl", ""},
    {u"blur_horizontal", u"blur_pass.glsl", "#define blurAxis vec2(1.0, 0.0)\n"},
    {u"blur_vertical", u"blur_pass.glsl", "#define blurAxis vec2(0.0, 1.0)\n"},
    {u"blur_mix", u"blur_mix.glsl", ""},
    {u"cross_fade", u"cross_fade.glsl", ""},
    {u"premultiplied_texture", u"premultiplied_texture.glsl", ""},
    {u"auxiliary_mode_1", u"auxiliary_mask.glsl", ""},
    {u"auxiliary_mode_2", u"auxiliary_mask.glsl", ""},
    {u"auxiliary_mode_1_premultiplied", u"auxiliary_mask.glsl", "#define premultipliedSource\n"},
    {u"auxiliary_mode_2_premultiplied", u"auxiliary_mask.glsl", "#define premultipliedSource\n"},
    {u"accumulation", u"accumulation.glsl", ""},
    {nullptr, nullptr, nullptr},
    {u"copy", u"copy.glsl", ""},
    {u"yuv_to_rgb", u"yuv_to_rgb.glsl", ""},
    {u"yuv_to_rgb_field", u"yuv_to_rgb.glsl", "#define fieldsOnly\n"},
    {u"yuv_to_rgb_masked", u"yuv_to_rgb.glsl", "#define twoMasks\n"},
    {u"yuv_to_rgb_field_masked", u"yuv_to_rgb.glsl", "#define fieldsOnly\n#define twoMasks\n"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
}};

constexpr int32_t secondTableStart = 12;

// As a function-local static the table is built on first use, whatever the order in which other
// static objects are initialized.
std::array<Bytes, pixelProgramCount>& table() {
    static std::array<Bytes, pixelProgramCount> entries;
    return entries;
}

Bytes codeOf(const ProgramSource& source) {
    if (!source.resource) return {};
    Ref<ResourceStream> stream = openResourceStream(source.resource, pixelProgramResourceType);
    // A program built without the sources has no code: making its shaders fails and is logged.
    if (!stream) return {};
    const std::string definitions = source.definitions;
    Bytes code(definitions.begin(), definitions.end());
    // The compiler's line numbers count from the source's own first line.
    if (!definitions.empty())
        for (char c : std::string_view("#line 1\n")) code.push_back(static_cast<uint8_t>(c));
    code.insert(code.end(), stream->memory(), stream->memory() + stream->size());
    return code;
}

void fill(int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i)
        table()[static_cast<std::size_t>(i)] = codeOf(sources[static_cast<std::size_t>(i)]);
}

// Swapping with a temporary gives the memory back at once; clear would keep the capacity.
void release(int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) Bytes().swap(table()[static_cast<std::size_t>(i)]);
}

} // namespace

// The reference points into the table: after the stop function it is still valid but shows an
// empty buffer.
const Bytes& builtInShaderCode(int32_t index) {
    ZT_ASSERT(index >= 0 && index < pixelProgramCount, "pixel program index out of range");
    return table()[static_cast<std::size_t>(index)];
}

String pixelProgramName(int32_t index) {
    ZT_ASSERT(index >= 0 && index < pixelProgramCount, "pixel program index out of range");
    const char16_t* name = sources[static_cast<std::size_t>(index)].name;
    return name ? String(name) : String();
}

void startPixelProgramsModule() {
    fill(0, secondTableStart);
}

// Stamps of overrides loaded so far are saved here; the second module's stop does not save any.
void stopPixelProgramsModule() {
    saveShaderCache();
    release(0, secondTableStart);
}

void startPixelProgramsSecondModule() {
    fill(secondTableStart, pixelProgramCount);
}

void stopPixelProgramsSecondModule() {
    release(secondTableStart, pixelProgramCount);
}

} // namespace zt
