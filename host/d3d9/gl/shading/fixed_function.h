#pragma once
// The GLSL of draws. The vertex stage transforms positions as Direct3D does (row vectors through
// world, view and projection), turns y over so that every target is stored top row first and maps
// depth from 0..1 to GL's -1..1; the fragment stage is either a combiner generated from the
// texture stage states or a pixel shader's own GLSL behind a fixed prelude.
#include <string>
#include <vector>

#include "host/d3d9/backend.h"

namespace host::d3d9 {

// Attribute locations of the vertex stage: position, diffuse colour, then the coordinate sets.
constexpr unsigned positionAttribute = 0;
constexpr unsigned diffuseAttribute = 1;
constexpr unsigned firstCoordinateAttribute = 2;

// One texture stage as the combiner runs it.
struct CombinerStage {
    DWORD colorOp = D3DTOP_DISABLE;
    DWORD colorArg1 = D3DTA_TEXTURE;
    DWORD colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_DISABLE;
    DWORD alphaArg1 = D3DTA_TEXTURE;
    DWORD alphaArg2 = D3DTA_CURRENT;
    bool volume = false;
    bool operator==(const CombinerStage&) const = default;
};

// The stages a draw runs: from stage 0 on, each that received a texture, up to the first without
// one or whose colour operation is DISABLE. None: the draw shows the diffuse colour.
std::vector<CombinerStage> combinerStages(const DrawCall& call);
// A text that tells sets of stages apart, for caching their programs.
std::string combinerKey(const std::vector<CombinerStage>& stages);

// The vertex stage; with lighting on and no lights the colour is black with the diffuse alpha,
// as Direct3D's lighting gives it.
std::string vertexStageSource(bool lighting);
std::string combinerSource(const std::vector<CombinerStage>& stages);
// A pixel shader's code behind the prelude: inputs diffuse and tex0..tex7, constants c0..c7,
// 2-D samplers s0..s7 and 3-D samplers v0..v7 of stages 0..7, output result. Zero bytes at the
// end of the code are left out.
std::string pixelShaderSource(const std::vector<uint8_t>& code);

// The row-vector matrix that the vertex stage applies: world x view x projection, then y turned
// over and depth mapped to GL's range.
D3DMATRIX vertexTransform(const PipelineState& state);

} // namespace host::d3d9
