/*
 * Three tables, for render, sampler and texture stage states, hold both the values each state may
 * take and the value it starts with. The accepted functions look up a state and value in one
 * table, and setDefaultStates writes the initial values of all three into a DeviceState. A state
 * without a row is refused whatever its value, so supporting another one starts with adding a row.
 */
#include "host/d3d9/front/state_rules.h"

#include <algorithm>

namespace host::d3d9 {

namespace {

// The values a state may take; count 0 for any value.
struct ValueSet {
    // Only this many entries are valid. The rest of the array is filled with zeros, which must not
    // be taken for permitted values.
    int count;
    DWORD values[4];
};

// The state is a plain DWORD so that one rule type serves three different enumerations.
struct StateRule {
    DWORD state;
    DWORD initial;
    ValueSet values;
};

constexpr ValueSet anyValue{0, {}};

constexpr ValueSet booleans{2, {0, 1}};
constexpr ValueSet blends{4, {D3DBLEND_ZERO, D3DBLEND_ONE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}};
constexpr ValueSet blendOps{2, {D3DBLENDOP_ADD, D3DBLENDOP_MAX}};

// Each initial value is also in its row's permitted set, so a program can set a default back.
// Depth testing starts off, in line with completeParameters refusing an automatic depth surface.
constexpr StateRule renderRules[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE, booleans},
    {D3DRS_FILLMODE, D3DFILL_SOLID, {3, {D3DFILL_POINT, D3DFILL_WIREFRAME, D3DFILL_SOLID}}},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, {2, {D3DSHADE_FLAT, D3DSHADE_GOURAUD}}},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, blends},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, blends},
    {D3DRS_CULLMODE, D3DCULL_CCW, {3, {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}}},
    {D3DRS_ALPHABLENDENABLE, 0, booleans},
    {D3DRS_LIGHTING, 1, booleans},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, blendOps},
    {D3DRS_SEPARATEALPHABLENDENABLE, 0, booleans},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE, blends},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO, blends},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD, blendOps},
};

// Border and mirror-once addressing are left out and therefore refused.
constexpr ValueSet addressModes{3, {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP}};
constexpr ValueSet filters{3, {D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_ANISOTROPIC}};

// The mip filter has its own set because it may be off, unlike the other two, and does not take
// D3DTEXF_POINT.
constexpr StateRule samplerRules[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP, addressModes},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP, addressModes},
    {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP, addressModes},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT, filters},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT, filters},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE, {2, {D3DTEXF_NONE, D3DTEXF_LINEAR}}},
    // A float's bits.
    {D3DSAMP_MIPMAPLODBIAS, 0, anyValue},
    {D3DSAMP_MAXANISOTROPY, 1, anyValue},
};

constexpr ValueSet operations{4, {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE}};
constexpr ValueSet arguments{3, {D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_TEXTURE}};

// Stage 0 modulates and selects its texture's alpha (setDefaultStates); the others start disabled.
constexpr StateRule stageRules[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE, operations}, {D3DTSS_COLORARG1, D3DTA_TEXTURE, arguments},
    {D3DTSS_COLORARG2, D3DTA_CURRENT, arguments}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE, operations},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE, arguments}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT, arguments},
};

// The table is passed by reference to an array, so its length is deduced and follows added rows.
// The first row for the state decides: D3DSAMP_MIPFILTER with D3DTEXF_POINT searches two values,
// reaches the end and is refused, while D3DSAMP_MAXANISOTROPY has count 0 and takes anything.
template <std::size_t N> bool accepted(const StateRule (&rules)[N], DWORD state, DWORD value) {
    for (const StateRule& rule : rules)
        if (rule.state == state)
            return rule.values.count == 0 || std::find(rule.values.values, rule.values.values + rule.values.count,
                                                       value) != rule.values.values + rule.values.count;
    return false;
}

D3DMATRIX identity() {
    // Starts from all zeros, so only the diagonal needs writing.
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

} // namespace

bool acceptedRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return accepted(renderRules, state, value);
}

bool acceptedSamplerState(D3DSAMPLERSTATETYPE type, DWORD value) {
    return accepted(samplerRules, type, value);
}

bool acceptedStageState(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return accepted(stageRules, type, value);
}

void setDefaultStates(DeviceState& state) {
    // Saved because the assignment below wipes the whole structure; the viewport is the one part
    // that survives a reset to defaults.
    D3DVIEWPORT9 viewport = state.viewport;
    state = {};
    state.viewport = viewport;
    // The state's number is itself the index. Entries without a rule keep what the empty structure
    // gave them.
    for (const StateRule& rule : renderRules) state.renderStates[rule.state] = rule.initial;
    for (auto& sampler : state.samplerStates)
        for (const StateRule& rule : samplerRules) sampler[rule.state] = rule.initial;
    for (auto& stage : state.stageStates)
        for (const StateRule& rule : stageRules) stage[rule.state] = rule.initial;
    // Has to follow the loop, which also wrote the disabled operations into stage 0. With the
    // table's arguments, stage 0 multiplies the texture's colour by the current colour, which at
    // the first stage is the diffuse one.
    state.stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    state.stageStates[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    // Identity rather than the zeros left by the wipe, which would collapse every vertex to one
    // point.
    state.world = state.view = state.projection = identity();
}

} // namespace host::d3d9
