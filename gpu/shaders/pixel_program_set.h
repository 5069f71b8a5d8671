#pragma once
// The scene view's pixel programs: one ShaderProgram per used entry of the built-in table, made
// together, and the stack of programs pushed around draws. The owner (the scene view) holds its
// lock around createShaderPrograms and uses the set on the thread that paints its context.
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/core/ref.h"
#include "gpu/context/shader_program.h"
#include "gpu/gpu_constants.h"

namespace zt {

class RenderContext;

class PixelProgramSet {
public:
    explicit PixelProgramSet(RenderContext* context);
    ~PixelProgramSet();
    PixelProgramSet(const PixelProgramSet&) = delete;
    PixelProgramSet& operator=(const PixelProgramSet&) = delete;

    // Makes each program that is still missing, from loadShaderCode of its built-in code.
    void createShaderPrograms();
    // Null for an unused entry or before createShaderPrograms.
    ShaderProgram* program(int32_t index) const;
    // A program is pushed and made the target's pixel shader; null pops the top (nothing when the
    // stack is empty) and selects the new top's, or no pixel shader. The answer is the target's;
    // false without target.
    bool pushShader(ShaderProgram* program);
    int32_t stackDepth() const { return static_cast<int32_t>(stack_.size()); }
    // Frees the programs and empties the stack.
    void release();

private:
    RenderContext* context_;
    std::array<Ref<ShaderProgram>, pixelProgramCount> programs_;
    std::vector<Ref<ShaderProgram>> stack_;
};

} // namespace zt
