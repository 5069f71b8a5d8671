/*
 * Builds the GLSL text and the transform that draws use; it makes no GL calls itself. A draw's
 * texture stage states become a list of stages, from which come both the fragment source and a
 * cache key. The vertex and fragment sources meet through the varyings smoothDiffuse, flatDiffuse
 * and tex0 to tex7, so a change to those names or types in one has to be made in the other. The
 * matrix is computed separately and reaches the vertex source through its transform uniform.
 */
#include "host/d3d9/gl/shading/fixed_function.h"

namespace host::d3d9 {

namespace {

constexpr int coordinateSets = 8;

// What both fragment stages see. The flat and smooth colours come in side by side, so that one
// program serves both shade modes.
std::string fragmentPrelude() {
    std::string s = "#version 330 core\n"
                    "in vec4 smoothDiffuse;\n"
                    "flat in vec4 flatDiffuse;\n"
                    "uniform bool flatShading;\n"
                    "out vec4 result;\n"
                    "#define diffuse (flatShading ? flatDiffuse : smoothDiffuse)\n";
    for (int i = 0; i < coordinateSets; ++i) s += "in vec2 tex" + std::to_string(i) + ";\n";
    return s;
}

// Any argument other than diffuse or texture reads current, the running result of the stages
// before; in stage 0 that is still the diffuse colour.
std::string argument(DWORD arg, std::size_t stage) {
    switch (arg) {
    case D3DTA_DIFFUSE:
        return "diffuse";
    case D3DTA_TEXTURE:
        return "texture" + std::to_string(stage);
    default:
        return "current";
    }
}

// Pastes operand names into one expression: MODULATE with texture0, current and .rgb gives
// "texture0.rgb * current.rgb". An operation without a case, DISABLE included, returns passed, so
// those channels go through the stage unchanged.
std::string operation(DWORD op, const std::string& a, const std::string& b, const std::string& channels,
                      const std::string& passed) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return a + channels;
    case D3DTOP_SELECTARG2:
        return b + channels;
    case D3DTOP_MODULATE:
        return a + channels + " * " + b + channels;
    default:
        return passed;
    }
}

// The product applies a first and b second to a row vector. The sum builds up in m, so it has to
// start zeroed.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) m.m[r][c] += a.m[r][k] * b.m[k][c];
    return m;
}

} // namespace

std::vector<CombinerStage> combinerStages(const DrawCall& call) {
    std::vector<CombinerStage> stages;
    for (UINT i = 0; i < textureStages; ++i) {
        const auto& s = call.state->stageStates[i];
        // Stopping here, instead of skipping the stage, keeps an entry's index equal to its
        // texture stage, which combinerSource relies on when it numbers samplers and coordinates.
        if (!call.textures[i] || s[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        stages.push_back({s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2], s[D3DTSS_ALPHAOP],
                          s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2], call.textures[i]->type == D3DRTYPE_VOLUMETEXTURE});
    }
    return stages;
}

std::string combinerKey(const std::vector<CombinerStage>& stages) {
    std::string key;
    // The comma after each number keeps neighbours apart: 1 then 12 gives "1,12,", while 11 then 2
    // gives "11,2,". No stages give an empty key.
    for (const CombinerStage& s : stages)
        for (DWORD v : {s.colorOp, s.colorArg1, s.colorArg2, s.alphaOp, s.alphaArg1, s.alphaArg2, DWORD{s.volume}})
            key += std::to_string(v) + ",";
    return key;
}

std::string vertexStageSource(bool lighting) {
    std::string s = "#version 330 core\n"
                    "layout(location = " +
                    std::to_string(positionAttribute) +
                    ") in vec3 position;\n"
                    "layout(location = " +
                    std::to_string(diffuseAttribute) +
                    ") in vec4 vertexDiffuse;\n"
                    "uniform mat4 transform;\n"
                    "out vec4 smoothDiffuse;\n"
                    "flat out vec4 flatDiffuse;\n";
    for (int i = 0; i < coordinateSets; ++i) {
        // Set 0 takes location 2 and set 7 location 9, following position and diffuse.
        s += "layout(location = " + std::to_string(firstCoordinateAttribute + i) + ") in vec2 vertexTex" +
             std::to_string(i) + ";\n";
        s += "out vec2 tex" + std::to_string(i) + ";\n";
    }
    s += "void main() {\n"
         "    gl_Position = transform * vec4(position, 1.0);\n";
    s += lighting ? "    vec4 colour = vec4(0.0, 0.0, 0.0, vertexDiffuse.a);\n" : "    vec4 colour = vertexDiffuse;\n";
    s += "    smoothDiffuse = colour;\n"
         "    flatDiffuse = colour;\n";
    for (int i = 0; i < coordinateSets; ++i)
        s += "    tex" + std::to_string(i) + " = vertexTex" + std::to_string(i) + ";\n";
    return s + "}\n";
}

std::string combinerSource(const std::vector<CombinerStage>& stages) {
    std::string s = fragmentPrelude();
    // The sampler type is fixed in the source, so volume has to be part of the key: the same
    // operations on a 2-D and on a volume texture need two programs.
    for (std::size_t i = 0; i < stages.size(); ++i)
        s +=
            std::string("uniform ") + (stages[i].volume ? "sampler3D" : "sampler2D") + " s" + std::to_string(i) + ";\n";
    s += "void main() {\n"
         "    vec4 current = diffuse;\n";
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const CombinerStage& st = stages[i];
        const std::string n = std::to_string(i);
        // Coordinate sets carry two components, so a volume texture is sampled with a third
        // coordinate of 0.0.
        s += "    vec4 texture" + n + " = texture(s" + n + ", " + (st.volume ? "vec3(tex" + n + ", 0.0)" : "tex" + n) +
             ");\n";
        const std::string colour =
            operation(st.colorOp, argument(st.colorArg1, i), argument(st.colorArg2, i), ".rgb", "current.rgb");
        const std::string alpha =
            operation(st.alphaOp, argument(st.alphaArg1, i), argument(st.alphaArg2, i), ".a", "current.a");
        // Colour and alpha are assigned together, so both expressions still read the previous
        // stage's current. Two separate assignments would let the alpha of this stage see its new
        // colour.
        s += "    current = vec4(" + colour + ", " + alpha + ");\n";
    }
    return s + "    result = current;\n}\n";
}

std::string pixelShaderSource(const std::vector<uint8_t>& code) {
    std::string s = fragmentPrelude();
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        // Both samplers of a stage are declared and linkProgram gives them the same unit. GL
        // rejects a draw in which active samplers of different types share a unit, so a shader can
        // use either s or v of a stage, not both.
        s += "uniform vec4 c" + n + ";\nuniform sampler2D s" + n + ";\nuniform sampler3D v" + n + ";\n";
    }
    // Trims from the end only: the bytes 'a', 'b', 0, 0 leave a size of 2, and code that is all
    // zeros leaves 0, which the size test catches before indexing.
    std::size_t size = code.size();
    while (size && code[size - 1] == 0) --size;
    // Line numbers in the compiler's messages count from the code's own first line.
    return s + "#line 1\n" + std::string(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(size)) + "\n";
}

// The shader computes transform * position with a column vector, so GLSL has to see the transpose
// of this matrix. Uploading the row-major array without asking GL to transpose does exactly that.
D3DMATRIX vertexTransform(const PipelineState& state) {
    // Row vectors: x' = x, y' = -y, z' = 2z - w, w' = w.
    D3DMATRIX toGl{};
    toGl.m[0][0] = 1;
    toGl.m[1][1] = -1;
    toGl.m[2][2] = 2;
    toGl.m[3][2] = -1;
    toGl.m[3][3] = 1;
    // The GL step comes last because it works on clip coordinates. With w = 1, a depth of 0
    // becomes -1, 0.5 becomes 0 and 1 stays 1.
    return multiply(multiply(multiply(state.world, state.view), state.projection), toGl);
}

} // namespace host::d3d9
